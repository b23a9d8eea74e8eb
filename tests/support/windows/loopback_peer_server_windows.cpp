// The loopback peer's server on Winsock. Socket waits poll a wake-up pair
// beside the socket, so that a stop or close request wakes them; timed pauses
// wait on a condition variable that the same requests notify.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/windows/wake_pair_windows.h"
#include "support/loopback_peer_server.h"

namespace tarno::test {

namespace {

bool sendAll(SOCKET s, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const int chunk = static_cast<int>(std::min<size_t>(bytes.size() - sent, 1 << 20));
        const int result = ::send(s, bytes.data() + sent, chunk, 0);
        if (result <= 0) return false;
        sent += static_cast<size_t>(result);
    }
    return true;
}

// Keeps Winsock started for as long as a server exists.
struct WinsockUse {
    WinsockUse() {
        WSADATA data;
        started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockUse() {
        if (started) WSACleanup();
    }
    bool started = false;
};

class WindowsServer : public LoopbackPeer::Server {
public:
    explicit WindowsServer(LoopbackPeer& owner) : owner_(owner) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        if (!winsock_.started || listener_ == INVALID_SOCKET || !waiter_.open() ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            if (listener_ != INVALID_SOCKET) closesocket(listener_);
            throw std::runtime_error("loopback peer: cannot listen");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }

    ~WindowsServer() override {
        stopping_.store(true);
        wake();
        thread_.join();
        closesocket(listener_);
    }

    uint16_t port() const override { return port_; }

    void closeConnection() override {
        closeRequested_.store(true);
        wake();
    }

private:
    enum class Event { Socket, Wake, Failed };

    void wake() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_++;
        }
        changed_.notify_all();
        waiter_.wake();
    }

    // Waits until s is readable or the peer is woken.
    Event waitFor(SOCKET s) {
        WSAPOLLFD entries[2] = {{s, POLLRDNORM, 0}, {waiter_.readEnd(), POLLRDNORM, 0}};
        if (WSAPoll(entries, 2, -1) == SOCKET_ERROR) return Event::Failed;
        if (entries[1].revents != 0) {
            waiter_.drain();
            return Event::Wake;
        }
        // Data, end of stream, an error or a closed socket: the receive or
        // accept that follows tells which.
        return entries[0].revents != 0 ? Event::Socket : Event::Wake;
    }

    // Waits up to milliseconds for a stop or close request; true when one came.
    bool interrupted(std::chrono::milliseconds duration) {
        std::unique_lock<std::mutex> lock(mutex_);
        const uint64_t seen = requests_;
        changed_.wait_for(lock, duration, [&] { return requests_ != seen || stopping_.load(); });
        return stopping_.load() || closeRequested_.load();
    }

    void serve() {
        while (!stopping_.load()) {
            const Event event = waitFor(listener_);
            if (event == Event::Failed) return;
            if (event == Event::Wake) continue;
            const SOCKET connection = ::accept(listener_, nullptr, nullptr);
            if (connection == INVALID_SOCKET) continue;
            closeRequested_.store(false);
            onAccepted(owner_);
            serveConnection(connection);
            endConnection(connection);
        }
    }

    void serveConnection(SOCKET connection) {
        const PeerScript& script = LoopbackPeer::Server::script(owner_);
        // Whatever arrives meanwhile waits in the socket; only a stop or
        // close request cuts the delay short.
        if (script.greetingDelay.count() > 0 && interrupted(script.greetingDelay)) return;
        if (!sendAll(connection, script.greeting)) return;
        if (script.greetingEvery.count() > 0 && !repeatGreeting(connection, script)) return;
        if (script.readDelay.count() > 0 && interrupted(script.readDelay)) return;
        char block[4096];
        bool flooded = false;
        while (!stopping_.load() && !closeRequested_.load()) {
            const Event event = waitFor(connection);
            if (event == Event::Failed) return;
            if (event == Event::Wake) continue;
            const int count = ::recv(connection, block, sizeof block, 0);
            if (count <= 0) return;
            const Answer answer = onReceived(owner_, block, static_cast<size_t>(count));
            if (!answer.reply.empty() && !sendAnswer(connection, script, answer.reply, !flooded)) return;
            flooded = flooded || !answer.reply.empty();
            if (answer.close) return;
        }
    }

    // Sends the greeting every greetingEvery until the connection has bytes
    // to read; false on a stop, close request or failure.
    bool repeatGreeting(SOCKET connection, const PeerScript& script) {
        while (true) {
            WSAPOLLFD entries[2] = {{connection, POLLRDNORM, 0}, {waiter_.readEnd(), POLLRDNORM, 0}};
            const int ready = WSAPoll(entries, 2, static_cast<INT>(script.greetingEvery.count()));
            if (ready == SOCKET_ERROR || entries[1].revents != 0) return false;
            if (entries[0].revents != 0) return true;
            if (!sendAll(connection, script.greeting)) return false;
        }
    }

    // The flood (before the connection's first answer), then the answer
    // (dripped when the script says so). A stop or close request cuts either
    // short.
    bool sendAnswer(SOCKET connection, const PeerScript& script, const std::string& reply, bool first) {
        if (first && script.floodBytes > 0) {
            // Lines go out one send each, without coalescing, so that each
            // can arrive on its own.
            const BOOL on = TRUE;
            if (script.floodLines) {
                setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
                           sizeof on);
            }
            const size_t piece = script.floodLines ? kFloodLineBytes : 64 * 1024;
            std::string block(piece, script.floodByte);
            if (script.floodLines) block.replace(piece - 2, 2, "\r\n");
            for (size_t sent = 0; sent < script.floodBytes; sent += block.size()) {
                if (stopping_.load() || closeRequested_.load()) return false;
                const size_t size = std::min(block.size(), script.floodBytes - sent);
                if (!sendAll(connection, block.substr(0, size))) return false;
            }
        }
        if (script.dripInterval.count() == 0) return sendAll(connection, reply);
        for (char byte : reply) {
            if (!sendAll(connection, std::string(1, byte))) return false;
            if (interrupted(script.dripInterval)) return false;
        }
        return true;
    }

    void endConnection(SOCKET connection) {
        if (script(owner_).resetOnClose) {
            const linger abortive{1, 0};
            setsockopt(connection, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive),
                       sizeof abortive);
        }
        closesocket(connection);
        onEnded(owner_);
    }

    LoopbackPeer& owner_;
    WinsockUse winsock_;
    WakePair waiter_;
    SOCKET listener_ = INVALID_SOCKET;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> closeRequested_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t requests_ = 0;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<LoopbackPeer::Server> LoopbackPeer::Server::start(LoopbackPeer& owner) {
    return std::make_unique<WindowsServer>(owner);
}

}  // namespace tarno::test

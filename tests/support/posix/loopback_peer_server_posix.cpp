// The loopback peer's server on POSIX sockets.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <thread>

#include "support/loopback_peer_server.h"

namespace tarno::test {

namespace {

#ifdef MSG_NOSIGNAL
// Writing to a connection the client has closed then fails with an error instead of raising
// SIGPIPE, which would end the test process.
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;
#endif

// Repeats until the socket has taken every byte, since one send may accept only part of them.
// False means the connection failed, possibly after some bytes went out.
bool sendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t result = ::send(fd, bytes.data() + sent, bytes.size() - sent, kSendFlags);
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) return false;
        sent += static_cast<size_t>(result);
    }
    return true;
}

// Serves one connection at a time on its own thread. Other threads reach it only through the two
// atomic flags and the wake-up pipe: a flag says what is wanted, and a byte in the pipe ends
// whatever poll the thread is in.
class PosixServer : public LoopbackPeer::Server {
public:
    explicit PosixServer(LoopbackPeer& owner) : owner_(owner) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        int wake[2] = {-1, -1};
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            pipe(wake) != 0) {
            if (listener_ >= 0) ::close(listener_);
            throw std::runtime_error("loopback peer: cannot listen");
        }
        port_ = ntohs(address.sin_port);
        wakeRead_ = wake[0];
        wakeWrite_ = wake[1];
        fcntl(wakeRead_, F_SETFL, O_NONBLOCK);
        fcntl(wakeWrite_, F_SETFL, O_NONBLOCK);
        // Started last, because serve() uses the listener and the pipe at once.
        thread_ = std::thread([this] { serve(); });
    }

    ~PosixServer() override {
        // The flag is set before the wake-up, so the woken thread finds it. The descriptors are
        // closed only after the join, as the thread polls them until it ends.
        stopping_.store(true);
        wake();
        thread_.join();
        ::close(listener_);
        ::close(wakeRead_);
        ::close(wakeWrite_);
    }

    uint16_t port() const override { return port_; }

    void closeConnection() override {
        // Ends the current connection only; serve() then goes on to accept the next one.
        closeRequested_.store(true);
        wake();
    }

private:
    enum class Event { Socket, Wake, Failed };

    void wake() {
        const char byte = 1;
        while (::write(wakeWrite_, &byte, 1) < 0 && errno == EINTR) {
        }
    }

    // Waits until fd is readable or the peer is woken.
    Event waitFor(int fd) {
        pollfd entries[2] = {{fd, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        while (poll(entries, 2, -1) < 0) {
            if (errno != EINTR) return Event::Failed;
        }
        // Emptying the pipe keeps an old wake-up from ending later waits. The caller has to look
        // at the flags itself, as the event does not tell a stop from a close request.
        if (entries[1].revents != 0) {
            char bytes[64];
            while (::read(wakeRead_, bytes, sizeof bytes) > 0) {
            }
            return Event::Wake;
        }
        return Event::Socket;
    }

    void serve() {
        while (!stopping_.load()) {
            const Event event = waitFor(listener_);
            if (event == Event::Failed) return;
            // Back to the loop condition, which ends the thread on a stop. A close request with no
            // connection open has nothing to end.
            if (event == Event::Wake) continue;
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) continue;
            // A close request made before this connection was accepted must not end it.
            closeRequested_.store(false);
            onAccepted(owner_);
            serveConnection(connection);
            endConnection(connection);
        }
    }

    void serveConnection(int connection) {
        const PeerScript& script = LoopbackPeer::Server::script(owner_);
        if (script.greetingDelay.count() > 0) {
            // Whatever arrives meanwhile waits in the socket; only a wake-up
            // (stop or close) cuts the delay short.
            pollfd wake{wakeRead_, POLLIN, 0};
            // The byte is left in the pipe, here and in the other cut-short waits. The next
            // waitFor() in serve() drains it and checks stopping_ again before a client is
            // accepted.
            if (poll(&wake, 1, static_cast<int>(script.greetingDelay.count())) != 0) return;
        }
        if (!sendAll(connection, script.greeting)) return;
        // The client's first bytes end the repetition but are not read there; the loop below
        // receives them.
        if (script.greetingEvery.count() > 0 && !repeatGreeting(connection, script)) return;
        if (script.readDelay.count() > 0 && interrupted(static_cast<int>(script.readDelay.count()))) return;
        char block[4096];
        // Set by the first non-empty reply, so the flood goes out once per connection and input
        // that gets no reply does not use it up.
        bool flooded = false;
        while (!stopping_.load() && !closeRequested_.load()) {
            const Event event = waitFor(connection);
            if (event == Event::Failed) return;
            if (event == Event::Wake) continue;
            const ssize_t count = ::recv(connection, block, sizeof block, 0);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) return;
            const Answer answer = onReceived(owner_, block, static_cast<size_t>(count));
            if (!answer.reply.empty() && !sendAnswer(connection, script, answer.reply, !flooded)) return;
            flooded = flooded || !answer.reply.empty();
            // Checked after sending, so a closing answer still delivers its reply first.
            if (answer.close) return;
        }
    }

    // Sends the greeting every greetingEvery until the connection has bytes
    // to read; false on a stop, close request or failure.
    bool repeatGreeting(int connection, const PeerScript& script) {
        while (true) {
            pollfd entries[2] = {{connection, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
            // The poll timeout is the interval itself. With greetingEvery at 100 ms, a client
            // silent for 350 ms gets the initial greeting and three repeats.
            const int ready = ::poll(entries, 2, static_cast<int>(script.greetingEvery.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0 || entries[1].revents != 0) return false;
            if (entries[0].revents != 0) return true;
            if (!sendAll(connection, script.greeting)) return false;
        }
    }

    // The flood (before the connection's first answer), then the answer
    // (dripped when the script says so). A stop or close request cuts either
    // short.
    bool sendAnswer(int connection, const PeerScript& script, const std::string& reply, bool first) {
        if (first && script.floodBytes > 0) {
            // Lines go out one send each, without coalescing, so that each
            // can arrive on its own.
            const int on = 1;
            if (script.floodLines) setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            const size_t piece = script.floodLines ? kFloodLineBytes : 64 * 1024;
            std::string block(piece, script.floodByte);
            // The line end replaces the last two flood bytes, so a line including its CR LF is
            // still kFloodLineBytes long.
            if (script.floodLines) block.replace(piece - 2, 2, "\r\n");
            for (size_t sent = 0; sent < script.floodBytes; sent += block.size()) {
                if (interrupted(0)) return false;
                // The last piece is cut to fit. A plain flood of 150000 bytes goes out as 65536,
                // 65536 and 18928.
                const size_t size = std::min(block.size(), script.floodBytes - sent);
                if (!sendAll(connection, block.substr(0, size))) return false;
            }
        }
        if (script.dripInterval.count() == 0) return sendAll(connection, reply);
        for (char byte : reply) {
            if (!sendAll(connection, std::string(1, byte))) return false;
            // The pause also follows the last byte, so "OK\r\n" at 20 ms holds the thread for
            // about 80 ms.
            if (interrupted(static_cast<int>(script.dripInterval.count()))) return false;
        }
        return true;
    }

    // Waits up to milliseconds for a stop or close request; true when one came.
    bool interrupted(int milliseconds) {
        pollfd wake{wakeRead_, POLLIN, 0};
        if (::poll(&wake, 1, milliseconds) > 0) return true;
        // The flags are read as well, because an earlier waitFor() may already have drained the
        // byte that announced the request. With 0 milliseconds this is a plain check.
        return stopping_.load() || closeRequested_.load();
    }

    void endConnection(int connection) {
        if (script(owner_).resetOnClose) {
            // Has to be set before the close, which then sends a reset and discards unsent data.
            const linger abortive{1, 0};
            setsockopt(connection, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        }
        ::close(connection);
        // Reported once the socket is closed, whatever ended the connection.
        onEnded(owner_);
    }

    LoopbackPeer& owner_;
    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> closeRequested_{false};
    std::thread thread_;
};

}  // namespace

std::unique_ptr<LoopbackPeer::Server> LoopbackPeer::Server::start(LoopbackPeer& owner) {
    return std::make_unique<PosixServer>(owner);
}

}  // namespace tarno::test

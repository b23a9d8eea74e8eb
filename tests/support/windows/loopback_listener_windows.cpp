// The loopback peer's listener on Winsock, woken through a loopback socket
// pair that each wait polls beside its socket.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

#include "support/loopback_listener.h"
#include "windows/wake_pair_windows.h"

namespace tarno::test {

// Holds the listening socket and the wake-up pair together, so that waits for a client and waits
// for data can both be ended by the same wake().
struct LoopbackListener::Sockets {
    SOCKET listener = INVALID_SOCKET;
    WakePair waker;
    uint16_t port = 0;

    // Also runs when the LoopbackListener constructor throws, since sockets_ is complete by then;
    // this closes a listener that was opened but could not be bound.
    ~Sockets() {
        if (listener != INVALID_SOCKET) closesocket(listener);
    }

    // Waits until s is readable, the wake-up came or milliseconds passed.
    Event wait(SOCKET s, INT milliseconds) {
        WSAPOLLFD entries[2] = {{s, POLLRDNORM, 0}, {waker.readEnd(), POLLRDNORM, 0}};
        if (WSAPoll(entries, 2, milliseconds) == SOCKET_ERROR) return Event::Failed;
        // The wake-up is looked at first. If the socket is ready as well, nothing is lost: it is
        // still readable at the next wait.
        if (entries[1].revents != 0) {
            // Undrained, the wake-up would end the next wait at once.
            waker.drain();
            return Event::Woken;
        }
        // Data, end of stream, an error or a closed socket: the receive or
        // accept that follows tells which.
        return entries[0].revents != 0 ? Event::Readable : Event::TimedOut;
    }
};

LoopbackListener::LoopbackListener() : sockets_(std::make_unique<Sockets>()) {
    Sockets& s = *sockets_;
    // Winsock must be running by now, which is why the server declares its network stack before
    // its listener. If startup failed, this fails too and the constructor throws.
    s.listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    // The port stays 0, so bind picks a free one and getsockname writes it back into address.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (s.listener == INVALID_SOCKET || !s.waker.open() ||
        ::bind(s.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s.listener, 8) != 0 ||
        ::getsockname(s.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("loopback peer: cannot listen");
    }
    s.port = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() = default;

uint16_t LoopbackListener::port() const {
    return sockets_->port;
}

LoopbackListener::Socket LoopbackListener::accept() {
    const SOCKET connection = ::accept(sockets_->listener, nullptr, nullptr);
    return connection == INVALID_SOCKET ? net::kInvalidSocket : static_cast<Socket>(connection);
}

LoopbackListener::Event LoopbackListener::waitForClient() {
    // A negative time means no limit: only a client, a wake-up or a failure ends this wait.
    return sockets_->wait(sockets_->listener, -1);
}

LoopbackListener::Event LoopbackListener::waitReadable(Socket connection, std::chrono::milliseconds limit) {
    return sockets_->wait(static_cast<SOCKET>(connection),
                          limit == kNoLimit ? -1 : static_cast<INT>(limit.count()));
}

void LoopbackListener::wake() {
    sockets_->waker.wake();
}

void LoopbackListener::resetOnClose(Socket connection) {
    // Lingering switched on with zero seconds makes closesocket discard unsent data and send a
    // reset.
    const linger abortive{1, 0};
    setsockopt(static_cast<SOCKET>(connection), SOL_SOCKET, SO_LINGER,
               reinterpret_cast<const char*>(&abortive), sizeof abortive);
}

}  // namespace tarno::test

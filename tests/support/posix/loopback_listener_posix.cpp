// The loopback peer's listener on POSIX sockets, woken through a pipe.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "support/loopback_listener.h"

namespace tarno::test {

// Owns the listening socket and both ends of the wake-up pipe; -1 marks a descriptor not opened
// yet. Because it is a complete member before the LoopbackListener constructor's body runs, its
// destructor also closes what was opened when that body throws.
struct LoopbackListener::Sockets {
    int listener = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    uint16_t port = 0;

    ~Sockets() {
        for (int fd : {listener, wakeRead, wakeWrite}) {
            if (fd >= 0) ::close(fd);
        }
    }

    // Waits until fd is readable, the wake-up came or milliseconds passed.
    Event wait(int fd, int milliseconds) {
        pollfd entries[2] = {{fd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        int ready;
        while ((ready = ::poll(entries, 2, milliseconds)) < 0) {
            if (errno != EINTR) return Event::Failed;
        }
        // The wake-up is checked first, so it wins when fd is readable too; fd's data stays for
        // the next wait. Draining the pipe merges several wake() calls into one Woken, and the
        // loop ends only because the read end is non-blocking.
        if (entries[1].revents != 0) {
            char bytes[64];
            while (::read(wakeRead, bytes, sizeof bytes) > 0) {
            }
            return Event::Woken;
        }
        // An error or hang-up on fd also counts as Readable; the accept or receive that follows
        // reports it.
        return ready > 0 ? Event::Readable : Event::TimedOut;
    }
};

LoopbackListener::LoopbackListener() : sockets_(std::make_unique<Sockets>()) {
    Sockets& s = *sockets_;
    s.listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname() reads back below.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int wake[2] = {-1, -1};
    if (s.listener < 0 || ::bind(s.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s.listener, 8) != 0 ||
        ::getsockname(s.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || pipe(wake) != 0) {
        throw std::runtime_error("loopback peer: cannot listen");
    }
    s.port = ntohs(address.sin_port);
    s.wakeRead = wake[0];
    s.wakeWrite = wake[1];
    fcntl(s.wakeRead, F_SETFL, O_NONBLOCK);
    // A full pipe must not block wake(). The byte it then fails to write is not needed, since
    // those already there make the read end readable.
    fcntl(s.wakeWrite, F_SETFL, O_NONBLOCK);
}

LoopbackListener::~LoopbackListener() = default;

uint16_t LoopbackListener::port() const {
    return sockets_->port;
}

LoopbackListener::Socket LoopbackListener::accept() {
    const int connection = ::accept(sockets_->listener, nullptr, nullptr);
    return connection < 0 ? net::kInvalidSocket : static_cast<Socket>(connection);
}

LoopbackListener::Event LoopbackListener::waitForClient() {
    return sockets_->wait(sockets_->listener, -1);
}

LoopbackListener::Event LoopbackListener::waitReadable(Socket connection, std::chrono::milliseconds limit) {
    // poll() takes a negative timeout as no limit.
    return sockets_->wait(static_cast<int>(connection),
                          limit == kNoLimit ? -1 : static_cast<int>(limit.count()));
}

void LoopbackListener::wake() {
    const char byte = 1;
    while (::write(sockets_->wakeWrite, &byte, 1) < 0 && errno == EINTR) {
    }
}

void LoopbackListener::resetOnClose(Socket connection) {
    // Lingering for zero seconds makes the later close drop unsent data and send a reset instead
    // of an orderly end.
    const linger abortive{1, 0};
    setsockopt(static_cast<int>(connection), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
}

}  // namespace tarno::test

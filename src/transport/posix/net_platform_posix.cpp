// POSIX sockets behind the thin network layer.

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <string>

#include "transport/net_platform.h"
#include "transport/posix/socket_descriptor.h"
#include "transport/posix/winsock_error_map.h"
#include "transport/stream_resolver.h"
#include "transport/winsock_errors.h"

namespace tarno::net {

namespace {

// Reads errno, so it must run straight after the failed call, before another call can overwrite
// it.
int32_t lastError() {
    return negatedWinsockError(errno);
}

// The resolver of <netdb.h>, for stream_resolver.h.
auto resolver() {
    return makeStreamResolver<addrinfo>(
        getaddrinfo, freeaddrinfo, getnameinfo,
        {AF_UNSPEC, SOCK_STREAM, IPPROTO_TCP, AI_NUMERICHOST | AI_NUMERICSERV, NI_NUMERICHOST});
}

// Reads the descriptor flags first so that setting one keeps the others. Without it, a program
// started by exec would inherit the connection and hold it open after closeSocket.
bool setCloseOnExec(int fd) {
    const int flags = fcntl(fd, F_GETFD);
    return flags >= 0 && fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0;
}

bool preparePlatformSocket(int fd) {
#if !defined(MSG_NOSIGNAL) && defined(SO_NOSIGPIPE)
    // Without a per-send flag to suppress SIGPIPE, the socket itself is told not to raise it; a
    // send to a peer that has gone would otherwise end the process by default.
    const int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on) != 0) return false;
#endif
    return setCloseOnExec(fd);
}

// A connect interrupted by a signal goes on in the background: wait for its
// outcome, as an uninterrupted blocking connect would.
bool connectDescriptor(int fd, const sockaddr* address, socklen_t length) {
    if (::connect(fd, address, length) == 0) return true;
    if (errno != EINTR) return false;
    // The socket becomes writable once the attempt has ended, in success or failure, so a signal
    // during the wait only restarts the poll.
    pollfd entry{fd, POLLOUT, 0};
    while (poll(&entry, 1, -1) < 0) {
        if (errno != EINTR) return false;
    }
    // Writability does not tell the two outcomes apart; SO_ERROR does, and is 0 when connected.
    int error = 0;
    socklen_t size = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

bool setTimeoutOption(Socket socket, int option, int32_t milliseconds) {
    const int fd = toDescriptor(socket);
    if (fd < 0 || milliseconds < 0) return false;
    timeval value{};
    // Split because tv_usec must stay below one million: 2500 ms becomes 2 s and 500000 µs. 0
    // gives a zero timeval, which means no time-out.
    value.tv_sec = milliseconds / 1000;
    value.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    return setsockopt(fd, SOL_SOCKET, option, &value, sizeof value) == 0;
}

}  // namespace

// POSIX needs no start-up or clean-up of the network stack.
int32_t startup() {
    return 0;
}
int32_t cleanup() {
    return 0;
}

std::vector<std::string> resolveStream(const char* host, int32_t port) {
    return resolver().numericAddresses(host, port);
}

Socket connectNumeric(const std::string& address, int32_t port) {
    const auto found = resolver().lookUp(address.c_str(), port, true);
    if (!found) return kInvalidSocket;
    const int fd = ::socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    const bool connected =
        fd >= 0 && preparePlatformSocket(fd) && connectDescriptor(fd, found->ai_addr, found->ai_addrlen);
    if (connected) return static_cast<Socket>(fd);
    if (fd >= 0) ::close(fd);
    return kInvalidSocket;
}

int32_t sendSome(Socket socket, const char* data, int32_t length, bool moreFollows) {
    const int fd = toDescriptor(socket);
    if (fd < 0) return -wsa::kNotSocket;
    const ssize_t sent = sendOnce(fd, data, length, 0, moreFollows);
    return sent >= 0 ? static_cast<int32_t>(sent) : lastError();
}

int32_t receiveSome(Socket socket, char* buffer, int32_t capacity) {
    const int fd = toDescriptor(socket);
    if (fd < 0) return -wsa::kNotSocket;
    // Only an interrupted call is repeated. An expired receive time-out sets EAGAIN or EWOULDBLOCK
    // instead, so it leaves the loop as a negated error.
    while (true) {
        const ssize_t received = ::recv(fd, buffer, static_cast<size_t>(capacity), 0);
        if (received >= 0) return static_cast<int32_t>(received);
        if (errno != EINTR) return lastError();
    }
}

int32_t checkSocket(Socket socket) {
    const int fd = toDescriptor(socket);
    if (fd < 0) return -wsa::kNotSocket;
    // Asking for the type changes nothing on the socket and fails for a closed descriptor or one
    // that is no socket. It does not tell whether the peer is still connected.
    int type = 0;
    socklen_t size = sizeof type;
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 ? 0 : lastError();
}

bool setSendTimeout(Socket socket, int32_t milliseconds) {
    return setTimeoutOption(socket, SO_SNDTIMEO, milliseconds);
}

bool setReceiveTimeout(Socket socket, int32_t milliseconds) {
    return setTimeoutOption(socket, SO_RCVTIMEO, milliseconds);
}

bool setNoDelay(Socket socket) {
    const int fd = toDescriptor(socket);
    const int on = 1;
    return fd >= 0 && setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

void shutdownSending(Socket socket) {
    const int fd = toDescriptor(socket);
    if (fd >= 0) ::shutdown(fd, SHUT_WR);
}

void shutdownBoth(Socket socket) {
    const int fd = toDescriptor(socket);
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

// The system may give the same number to the next descriptor opened, so the value must not be used
// again after this.
void closeSocket(Socket socket) {
    const int fd = toDescriptor(socket);
    if (fd >= 0) ::close(fd);
}

}  // namespace tarno::net

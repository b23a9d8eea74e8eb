/*
 * Tries a fresh TCP connection to find out why an instrument could not be reached.
 * connectFailureReason resolves the host, passes its addresses to tryConnect until one connects,
 * and turns the last result into words.
 */
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "../connect_reason.h"

namespace tarno_cli {

namespace {

constexpr int kProbeTimeoutMs = 5000;

// 0 when connected, else the error number.
int tryConnect(const addrinfo& address) {
    // The socket does not block, so connect normally returns at once with EINPROGRESS and the poll
    // below limits the wait.
    const int fd =
        socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
    if (fd < 0) return errno;
    int error = 0;
    if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            pollfd writable{fd, POLLOUT, 0};
            if (poll(&writable, 1, kProbeTimeoutMs) <= 0) {
                error = ETIMEDOUT;
            } else {
                socklen_t length = sizeof error;
                // A socket becomes writable when the attempt ends, whether it worked or not.
                // SO_ERROR tells which: 0 for a connection, or a number such as ECONNREFUSED.
                if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
            }
        }
    }
    close(fd);
    return error;
}

}  // namespace

std::string connectFailureReason(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int status = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (status != 0) return std::string("name not found (") + gai_strerror(status) + ")";
    int error = 0;
    for (const addrinfo* address = found; address; address = address->ai_next) {
        error = tryConnect(*address);
        if (error == 0) break;
    }
    freeaddrinfo(found);
    switch (error) {
        // The network path works, so the cause of the failed open lies beyond the connection
        // itself.
        case 0:
            return "the instrument accepts connections, but it could not be opened";
        case ECONNREFUSED:
            return "connection refused";
        case ETIMEDOUT:
            return "timed out";
        default:
            return std::strerror(error);
    }
}

}  // namespace tarno_cli

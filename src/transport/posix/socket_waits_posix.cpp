// Bounded socket waits and a send that never waits, with poll and MSG_DONTWAIT.

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <climits>

#include "transport/posix/socket_descriptor.h"
#include "transport/posix/winsock_error_map.h"
#include "transport/socket_waits.h"
#include "transport/winsock_errors.h"

namespace tarno::net {

namespace {

WaitResult waitFor(Socket socket, short events, int32_t milliseconds) {
    const int fd = toDescriptor(socket);
    if (fd < 0) return {Readiness::Failed, -wsa::kNotSocket};
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, milliseconds < 0 ? 0 : milliseconds);
    // An interrupted wait ends early, as a time-out; the caller's deadline
    // tells whether to wait again.
    if (ready < 0 && errno == EINTR) return {Readiness::TimedOut};
    if (ready < 0) return {Readiness::Failed, negatedWinsockError(errno)};
    return {ready == 0 ? Readiness::TimedOut : Readiness::Ready};
}

}  // namespace

WaitResult waitReadable(Socket socket, int32_t milliseconds) {
    return waitFor(socket, POLLIN, milliseconds);
}

WaitResult waitWritable(Socket socket, int32_t milliseconds) {
    return waitFor(socket, POLLOUT, milliseconds);
}

int32_t sendWithoutWaiting(Socket socket, const char* data, int32_t length, bool moreFollows) {
    const int fd = toDescriptor(socket);
    if (fd < 0) return -wsa::kNotSocket;
    const ssize_t sent = sendOnce(fd, data, length, MSG_DONTWAIT, moreFollows);
    if (sent >= 0) return static_cast<int32_t>(sent);
    // A full send buffer is caught before the error map, which would turn EAGAIN into a time-out;
    // sendBounded waits for room on 0.
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : negatedWinsockError(errno);
}

int32_t receiveWithoutWaiting(Socket socket, char* buffer, int32_t capacity) {
    const int fd = toDescriptor(socket);
    if (fd < 0) return -wsa::kNotSocket;
    while (true) {
        const ssize_t received = ::recv(fd, buffer, static_cast<size_t>(capacity), MSG_DONTWAIT);
        if (received >= 0) return static_cast<int32_t>(received);
        // Kept apart from 0, which here means the peer has closed.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return -wsa::kWouldBlock;
        if (errno != EINTR) return negatedWinsockError(errno);
    }
}

namespace {

// One blocking receive, ended by data, the socket's own limit, a signal or a
// shutdown.
int32_t receiveUntilLimit(int fd, char* buffer, int32_t capacity) {
    // Not repeated after EINTR: each repeat would start the socket's limit
    // afresh, and signals that keep coming would keep the wait going.
    const ssize_t received = ::recv(fd, buffer, static_cast<size_t>(capacity), 0);
    if (received >= 0) return static_cast<int32_t>(received);
    return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK ? -wsa::kTimedOut
                                                                     : negatedWinsockError(errno);
}

}  // namespace

int32_t receiveWithin(Socket socket, const WaitSetup& setup, char* buffer, int32_t capacity,
                      int32_t milliseconds) {
    const int fd = toDescriptor(socket);
    if (fd < 0) return -wsa::kNotSocket;
    if (setup.receiveLimited && milliseconds >= setup.receiveLimitMilliseconds) {
        return receiveUntilLimit(fd, buffer, capacity);
    }
    const WaitResult waited = waitReadable(socket, milliseconds);
    if (waited.readiness == Readiness::Failed) return waited.error;
    if (waited.readiness == Readiness::TimedOut) return -wsa::kTimedOut;
    const int32_t received = receiveWithoutWaiting(socket, buffer, capacity);
    // Ready, and taken meanwhile by no one else: only a spurious wake-up.
    return received == -wsa::kWouldBlock ? -wsa::kTimedOut : received;
}

WaitSetup setUpWaits(Socket socket, int32_t receiveLimitMilliseconds) {
    WaitSetup setup;
    setup.ready = toDescriptor(socket) >= 0;
    setup.receiveLimited = setReceiveTimeout(socket, receiveLimitMilliseconds);
    setup.receiveLimitMilliseconds = receiveLimitMilliseconds;
    return setup;
}

void endWaits(WaitSetup&) {}

}  // namespace tarno::net

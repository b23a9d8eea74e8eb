// Bounded socket waits and calls that never wait, on Winsock: WSAPoll, and
// sends and receives that check for room or data first.

#include <winsock2.h>

#include "transport/socket_waits.h"
#include "transport/winsock_errors.h"

namespace tarno::net {

namespace {

int32_t lastError() {
    return -WSAGetLastError();
}

// Hang-up, error and an invalid socket count as ready: the next call reports
// what happened.
WaitResult waitFor(Socket socket, short events, int32_t milliseconds) {
    WSAPOLLFD entry{};
    entry.fd = static_cast<SOCKET>(socket);
    entry.events = events;
    const int ready = ::WSAPoll(&entry, 1, milliseconds < 0 ? 0 : milliseconds);
    if (ready == SOCKET_ERROR) return {Readiness::Failed, lastError()};
    return {ready == 0 ? Readiness::TimedOut : Readiness::Readable};
}

bool ready(Socket socket, short events) {
    return waitFor(socket, events, 0).readiness == Readiness::Readable;
}

}  // namespace

WaitResult waitReadable(Socket socket, int32_t milliseconds) {
    return waitFor(socket, POLLRDNORM, milliseconds);
}

WaitResult waitWritable(Socket socket, int32_t milliseconds) {
    return waitFor(socket, POLLWRNORM, milliseconds);
}

int32_t sendWithoutWaiting(Socket socket, const char* data, int32_t length, bool) {
    if (!ready(socket, POLLWRNORM)) return 0;
    const int sent = ::send(static_cast<SOCKET>(socket), data, length, 0);
    return sent == SOCKET_ERROR ? lastError() : sent;
}

int32_t receiveWithoutWaiting(Socket socket, char* buffer, int32_t capacity) {
    if (!ready(socket, POLLRDNORM)) return -wsa::kWouldBlock;
    const int received = ::recv(static_cast<SOCKET>(socket), buffer, capacity, 0);
    return received == SOCKET_ERROR ? lastError() : received;
}

// A Winsock receive that timed out leaves the socket in an indeterminate
// state: the transport waits with waitReadable instead.
bool setReceiveWaitLimit(Socket, int32_t) {
    return false;
}

int32_t checkSocket(Socket socket) {
    int type = 0;
    int size = sizeof type;
    return ::getsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type),
                        &size) == 0
               ? 0
               : lastError();
}

}  // namespace tarno::net

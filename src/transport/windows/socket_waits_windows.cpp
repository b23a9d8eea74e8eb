// Bounded socket waits with WSAPoll, and a send and a receive that never wait,
// on a socket made non-blocking once (the idle watch's event select would make
// it so in any case).

#include <winsock2.h>

#include "transport/socket_waits.h"
#include "transport/winsock_errors.h"

namespace tarno::net {

namespace {

int32_t lastError() {
    const int error = WSAGetLastError();
    return error > 0 ? -error : -(kUnmappedSystemErrorBase + 1);
}

WaitResult waitFor(Socket socket, SHORT events, int32_t milliseconds) {
    if (socket == kInvalidSocket) return {Readiness::Failed, -wsa::kNotSocket};
    WSAPOLLFD entry{static_cast<SOCKET>(socket), events, 0};
    const int ready = WSAPoll(&entry, 1, milliseconds < 0 ? 0 : milliseconds);
    if (ready == SOCKET_ERROR) return {Readiness::Failed, lastError()};
    // POLLHUP, POLLERR and POLLNVAL come alone: the call that follows
    // reports which.
    return {ready == 0 || entry.revents == 0 ? Readiness::TimedOut : Readiness::Ready};
}

}  // namespace

WaitResult waitReadable(Socket socket, int32_t milliseconds) {
    return waitFor(socket, POLLRDNORM, milliseconds);
}

WaitResult waitWritable(Socket socket, int32_t milliseconds) {
    return waitFor(socket, POLLWRNORM, milliseconds);
}

// The socket is non-blocking: with no room the send fails with "would block".
int32_t sendWithoutWaiting(Socket socket, const char* data, int32_t length, bool moreFollows) {
    const int32_t sent = sendSome(socket, data, length, moreFollows);
    return sent == -wsa::kWouldBlock ? 0 : sent;
}

// With nothing there the receive fails with "would block".
int32_t receiveWithoutWaiting(Socket socket, char* buffer, int32_t capacity) {
    return receiveSome(socket, buffer, capacity);
}

// The socket never has a receive limit here (see setUpWaits).
int32_t receiveWaiting(Socket socket, char* buffer, int32_t capacity) {
    return receiveSome(socket, buffer, capacity);
}

WaitSetup setUpWaits(Socket socket, int32_t) {
    u_long nonBlocking = 1;
    const bool ready =
        socket != kInvalidSocket && ioctlsocket(static_cast<SOCKET>(socket), FIONBIO, &nonBlocking) == 0;
    return {ready, false};
}

}  // namespace tarno::net

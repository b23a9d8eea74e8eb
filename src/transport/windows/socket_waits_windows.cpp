// Bounded socket waits with WSAPoll, and a send and a receive that never wait:
// the send makes the socket non-blocking for the one call (a socket under an
// event select stays non-blocking), the receive looks with WSAPoll first.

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
    return {ready == 0 || entry.revents == 0 ? Readiness::TimedOut : Readiness::Readable};
}

bool setBlocking(SOCKET s, bool blocking) {
    u_long nonBlocking = blocking ? 0 : 1;
    return ioctlsocket(s, FIONBIO, &nonBlocking) == 0;
}

// Runs call on socket made non-blocking; would-block becomes 0.
template <typename Call>
int32_t withoutWaiting(Socket socket, Call call) {
    if (socket == kInvalidSocket) return -wsa::kNotSocket;
    const SOCKET s = static_cast<SOCKET>(socket);
    if (!setBlocking(s, false)) return lastError();
    const int result = call(s);
    const int32_t outcome = result == SOCKET_ERROR ? lastError() : result;
    setBlocking(s, true);
    return outcome == -wsa::kWouldBlock ? 0 : outcome;
}

}  // namespace

WaitResult waitReadable(Socket socket, int32_t milliseconds) {
    return waitFor(socket, POLLRDNORM, milliseconds);
}

WaitResult waitWritable(Socket socket, int32_t milliseconds) {
    return waitFor(socket, POLLWRNORM, milliseconds);
}

// Winsock has no flag for "more follows": the bytes go as they are.
int32_t sendWithoutWaiting(Socket socket, const char* data, int32_t length, bool) {
    return withoutWaiting(socket, [&](SOCKET s) { return ::send(s, data, length, 0); });
}

// One reader at a time: once the socket polls readable, a receive finds data,
// the end of stream or an error, and does not block.
int32_t receiveWithoutWaiting(Socket socket, char* buffer, int32_t capacity) {
    const WaitResult ready = waitReadable(socket, 0);
    if (ready.readiness == Readiness::Failed) return ready.error;
    if (ready.readiness == Readiness::TimedOut) return -wsa::kWouldBlock;
    const int received = ::recv(static_cast<SOCKET>(socket), buffer, capacity, 0);
    return received == SOCKET_ERROR ? lastError() : received;
}

// A receive whose SO_RCVTIMEO expired leaves the socket in an indeterminate
// state: the transport waits with waitReadable instead.
bool setReceiveWaitLimit(Socket, int32_t) {
    return false;
}

}  // namespace tarno::net

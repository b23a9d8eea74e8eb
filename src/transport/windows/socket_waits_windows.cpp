// Bounded socket waits with WSAPoll, a send and a receive that never wait, and
// a bounded receive, on a socket made non-blocking once (the idle watch's
// event select would make it so in any case).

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

// Without a cancellable receive: a wait for data, then a receive that does
// not wait.
int32_t pollThenReceive(Socket socket, char* buffer, int32_t capacity, int32_t milliseconds) {
    const WaitResult waited = waitFor(socket, POLLRDNORM, milliseconds);
    if (waited.readiness == Readiness::Failed) return waited.error;
    if (waited.readiness == Readiness::TimedOut) return -wsa::kTimedOut;
    const int32_t received = receiveSome(socket, buffer, capacity);
    return received == -wsa::kWouldBlock ? -wsa::kTimedOut : received;
}

// Whether CancelIoEx can end a receive on the socket: it can when the socket
// is a handle of the system's own (no layered provider in between that keeps
// its own). With nothing pending it fails with ERROR_NOT_FOUND, or succeeds
// (Wine).
bool receivesCancellable(SOCKET s) {
    return CancelIoEx(reinterpret_cast<HANDLE>(s), nullptr) || GetLastError() == ERROR_NOT_FOUND;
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

// An overlapped receive, waited for on the socket's own event. Data that
// arrives while it is pending goes straight into the buffer and sets no
// FD_READ for the idle watch (transport/idle_watch.h), so that a reply costs
// the watch nothing. The receive never outlives the call: one that found
// nothing in time is cancelled, and what it got meanwhile is kept. Where the
// socket's receives cannot be cancelled (see setUpWaits), WSAPoll waits.
int32_t receiveWithin(Socket socket, const WaitSetup& setup, char* buffer, int32_t capacity,
                      int32_t milliseconds) {
    if (socket == kInvalidSocket) return -wsa::kNotSocket;
    const SOCKET s = static_cast<SOCKET>(socket);
    if (setup.receiveEvent == 0) return pollThenReceive(socket, buffer, capacity, milliseconds);
    WSAOVERLAPPED overlapped{};
    overlapped.hEvent = reinterpret_cast<WSAEVENT>(setup.receiveEvent);
    WSABUF part{static_cast<ULONG>(capacity), buffer};
    DWORD received = 0;
    DWORD flags = 0;
    // The count comes from the overlapped result even when the receive ends
    // at once, as Microsoft's documentation advises.
    const bool atOnce = WSARecv(s, &part, 1, nullptr, &flags, &overlapped, nullptr) == 0;
    if (!atOnce && WSAGetLastError() != WSA_IO_PENDING) return lastError();
    if (atOnce || WaitForSingleObject(overlapped.hEvent, static_cast<DWORD>(milliseconds)) == WAIT_OBJECT_0) {
        if (WSAGetOverlappedResult(s, &overlapped, &received, FALSE, &flags)) {
            return static_cast<int32_t>(received);
        }
        if (WSAGetLastError() != WSA_IO_INCOMPLETE) return lastError();
    }
    CancelIoEx(reinterpret_cast<HANDLE>(s), &overlapped);
    // Waits for the cancel to end the receive, or keeps what completed it.
    if (WSAGetOverlappedResult(s, &overlapped, &received, TRUE, &flags)) {
        return static_cast<int32_t>(received);
    }
    return WSAGetLastError() == WSA_OPERATION_ABORTED ? -wsa::kTimedOut : lastError();
}

WaitSetup setUpWaits(Socket socket, int32_t) {
    WaitSetup setup;
    u_long nonBlocking = 1;
    if (socket == kInvalidSocket || ioctlsocket(static_cast<SOCKET>(socket), FIONBIO, &nonBlocking) != 0) {
        return setup;
    }
    setup.ready = true;
    if (!receivesCancellable(static_cast<SOCKET>(socket))) return setup;
    const WSAEVENT event = WSACreateEvent();
    if (event != WSA_INVALID_EVENT) setup.receiveEvent = reinterpret_cast<intptr_t>(event);
    return setup;
}

void endWaits(WaitSetup& setup) {
    if (setup.receiveEvent != 0) WSACloseEvent(reinterpret_cast<WSAEVENT>(setup.receiveEvent));
    setup.receiveEvent = 0;
    setup.ready = false;
}

}  // namespace tarno::net

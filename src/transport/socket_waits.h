#pragma once

// Bounded waits on a socket, a receive that waits a bounded time, and a send
// and a receive that never wait, for the TCP transport's reads and bounded
// writes. A platform supplies them beside its other socket calls (POSIX: poll,
// SO_RCVTIMEO and MSG_DONTWAIT; Windows: WSAPoll, where POLLHUP, POLLERR and
// POLLNVAL count as ready, and an overlapped receive, on a non-blocking
// socket).

#include <cstdint>

#include "transport/net_platform.h"

namespace tarno::net {

// Waits up to milliseconds (0: only looks) until the socket is readable (data,
// end of stream or an error to receive) or writable (room to send, or an
// error): Ready, TimedOut or Failed.
WaitResult waitReadable(Socket socket, int32_t milliseconds);
WaitResult waitWritable(Socket socket, int32_t milliseconds);

// One send of what the system takes at once: the count, 0 when it has no room
// now, or a negated Winsock error. moreFollows as for sendSome.
int32_t sendWithoutWaiting(Socket socket, const char* data, int32_t length, bool moreFollows);

// One receive of what is there now: the count, 0 when the peer has closed,
// -10035 (Winsock's "would block") when nothing is waiting, or a negated
// Winsock error.
int32_t receiveWithoutWaiting(Socket socket, char* buffer, int32_t capacity);

// What the waiting receives of one connected socket keep, from setUpWaits
// until endWaits. ready is false when the system refused.
struct WaitSetup {
    bool ready = false;
    // POSIX: a blocking receive ends after receiveLimitMilliseconds with
    // "timed out" and leaves the socket as it was (SO_RCVTIMEO), so that one
    // receive serves a wait of that length. Winsock leaves a socket whose
    // receive timed out in an indeterminate state; there the socket is
    // non-blocking instead.
    bool receiveLimited = false;
    int32_t receiveLimitMilliseconds = 0;
    // Windows: the event of the socket's overlapped receive; 0 when its
    // receives cannot be cancelled, and WSAPoll waits instead.
    intptr_t receiveEvent = 0;
};
WaitSetup setUpWaits(Socket socket, int32_t receiveLimitMilliseconds);
// Once the socket is closed; idempotent.
void endWaits(WaitSetup& setup);

// One receive that waits up to milliseconds (more than 0) for the first byte:
// the count, 0 when the peer has closed, -10060 when nothing came in time or
// a signal cut the wait short (the caller looks at its own deadline), or a
// negated Winsock error. One at a time per socket.
int32_t receiveWithin(Socket socket, const WaitSetup& setup, char* buffer, int32_t capacity,
                      int32_t milliseconds);

}  // namespace tarno::net

#pragma once

// Bounded waits on a socket, and a send and a receive that never wait, for the
// TCP transport's reads and bounded writes. A platform supplies them beside
// its other socket calls (POSIX: poll and MSG_DONTWAIT; Windows: WSAPoll,
// where POLLHUP, POLLERR and POLLNVAL count as ready, on a non-blocking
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

// One receive that waits as the socket's own receive limit allows (see
// setUpWaits): the count, 0 when the peer has closed, -10060 when the limit
// passed or a signal cut the wait short (the caller looks at its own
// deadline), or a negated Winsock error. Used only where receiveLimited.
int32_t receiveWaiting(Socket socket, char* buffer, int32_t capacity);

// Readies a connected socket for the calls above. ready is false when the
// system refused. receiveLimited tells whether a blocking receive now ends
// after receiveLimitMilliseconds with "timed out" and leaves the socket as it
// was (POSIX: SO_RCVTIMEO). Winsock leaves a socket whose receive timed out in
// an indeterminate state, so there the socket becomes non-blocking instead,
// and the transport waits with waitReadable.
struct WaitSetup {
    bool ready = false;
    bool receiveLimited = false;
};
WaitSetup setUpWaits(Socket socket, int32_t receiveLimitMilliseconds);

}  // namespace tarno::net

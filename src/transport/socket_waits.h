#pragma once

// Bounded waits on a socket, and a send and a receive that never wait, for the
// TCP transport's reads and bounded writes. A platform supplies them beside
// its other socket calls (POSIX: poll and MSG_DONTWAIT; Windows: WSAPoll,
// where POLLHUP, POLLERR and POLLNVAL count as ready, and non-blocking calls).

#include <cstdint>

#include "transport/net_platform.h"

namespace tarno::net {

// Waits up to milliseconds (0: only looks) until the socket is readable (data,
// end of stream or an error to receive) or writable (room to send, or an
// error): Readable (for either direction), TimedOut or Failed.
WaitResult waitReadable(Socket socket, int32_t milliseconds);
WaitResult waitWritable(Socket socket, int32_t milliseconds);

// One send of what the system takes at once: the count, 0 when it has no room
// now, or a negated Winsock error. moreFollows as for sendSome.
int32_t sendWithoutWaiting(Socket socket, const char* data, int32_t length, bool moreFollows);

// One receive of what is there now: the count, 0 when the peer has closed,
// -10035 (Winsock's "would block") when nothing is waiting, or a negated
// Winsock error.
int32_t receiveWithoutWaiting(Socket socket, char* buffer, int32_t capacity);

// Gives the socket a receive time-out for blocking receives that end after
// milliseconds with "timed out" and leave the socket as it was. False where
// the platform cannot (Winsock leaves a socket whose receive timed out in an
// indeterminate state): the transport then waits with waitReadable.
bool setReceiveWaitLimit(Socket socket, int32_t milliseconds);

}  // namespace tarno::net

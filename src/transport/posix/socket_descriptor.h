#pragma once

// What the POSIX socket files share: the descriptor behind a socket value and
// one send, with the flags every send carries.

#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include "transport/net_platform.h"

namespace tarno::net {

// A send to a peer that has gone must fail, not raise SIGPIPE (where there is
// no MSG_NOSIGNAL, SO_NOSIGPIPE is set on connecting).
#ifdef MSG_NOSIGNAL
inline constexpr int kNoSignal = MSG_NOSIGNAL;
#else
inline constexpr int kNoSignal = 0;
#endif

inline int toDescriptor(Socket socket) {
    return socket > static_cast<Socket>(INT_MAX) ? -1 : static_cast<int>(socket);
}

// One send with flags (and MSG_MORE when more follows, where there is one),
// again when a signal cut it short: the count, or -1 with errno set.
inline ssize_t sendOnce(int fd, const char* data, int32_t length, int flags, bool moreFollows) {
#ifdef MSG_MORE
    if (moreFollows) flags |= MSG_MORE;
#else
    (void)moreFollows;
#endif
    while (true) {
        const ssize_t sent = ::send(fd, data, static_cast<size_t>(length), flags | kNoSignal);
        if (sent >= 0 || errno != EINTR) return sent;
    }
}

}  // namespace tarno::net

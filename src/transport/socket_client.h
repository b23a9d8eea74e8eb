#pragma once

// The bare TCP client behind the SC_* exports, also used by
// socket_communicator: connect, send everything, receive once, disconnect.

#include <cstdint>

#include "transport/net_platform.h"
#include "transport/winsock_errors.h"

namespace tarno {

inline constexpr int32_t kSendChunkBytes = 1024;

// Sends length bytes in chunks of at most kSendChunkBytes through
// sendChunk(data, size), which returns the bytes it took or a negative
// failure value. 0 when everything went, else the first failure value. A
// length of 0 or less sends nothing.
template <class SendChunk>
int32_t sendInChunks(const char* data, int32_t length, SendChunk&& sendChunk) {
    if (length <= 0) return 0;
    if (data == nullptr) return -wsa::kFault;
    int32_t sent = 0;
    while (sent < length) {
        const int32_t offered = length - sent < kSendChunkBytes ? length - sent : kSendChunkBytes;
        const int32_t taken = sendChunk(data + sent, offered);
        if (taken < 0) return taken;
        // A send that takes nothing would repeat for ever.
        if (taken == 0) return -wsa::kNoBufferSpace;
        sent += taken < offered ? taken : offered;
    }
    return 0;
}

inline constexpr int32_t kLowestPort = 1;
inline constexpr int32_t kHighestPort = 65535;

// The connected socket, or kInvalidSocket (also for a null host, and for a
// port outside kLowestPort..kHighestPort, without connecting anywhere).
net::Socket socketConnect(const char* host, int32_t port);
// 0 when all bytes were sent, else the negated Winsock error. moreFollows as
// for net::sendSome.
int32_t socketSend(net::Socket socket, const char* data, int32_t length, bool moreFollows = false);
// One receive: the byte count, kPeerClosed when the peer has closed, or the
// negated Winsock error. A size of 0 returns 0 at once on an open socket.
int32_t socketReceive(net::Socket socket, char* buffer, int32_t size);
// Shuts the sending direction down and closes the socket. Always 0.
int32_t socketDisconnect(net::Socket socket);

}  // namespace tarno

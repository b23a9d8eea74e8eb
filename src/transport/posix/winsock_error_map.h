#pragma once

#include <cstdint>

namespace tarno::net {

// The negated Winsock error number for a system error number (errno) left by
// a socket call. Sockets are blocking, so EAGAIN/EWOULDBLOCK can only mean
// that a send or receive time-out expired: -10060. EPIPE, a send after the
// peer closed or reset the connection, is a reset: -10054. An invalid
// descriptor (EBADF) is "not a socket", as Winsock reports it. An error
// without a Winsock counterpart gives -(20000 + errno); the result is always
// negative.
int32_t negatedWinsockError(int systemError);

}  // namespace tarno::net

#pragma once

// The socket headers and socket type of Winsock, for the calls that every
// platform has alike (getaddrinfo, getnameinfo, getsockname).

#include <winsock2.h>
#include <ws2tcpip.h>

namespace tarno_sim::net {

using SystemSocket = SOCKET;

}  // namespace tarno_sim::net

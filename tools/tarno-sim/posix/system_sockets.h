#pragma once

// The socket headers and socket type of POSIX, for the calls that every
// platform has alike (getaddrinfo, getnameinfo, getsockname).

#include <netdb.h>
#include <sys/socket.h>

namespace tarno_sim::net {

using SystemSocket = int;

}  // namespace tarno_sim::net

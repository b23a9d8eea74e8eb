#pragma once

// Opening a TCP connection to a host name: every address the name resolves
// to is tried in turn, as a name that lists an IPv6 address first (Windows'
// and many Linux systems' "localhost") must still reach an instrument that
// listens on IPv4 only.

#include <cstdint>
#include <string>
#include <vector>

#include "transport/net_platform.h"

namespace tarno::net {

// The first of addresses (numeric texts, in order) that accepts a connection
// to port; kInvalidSocket when none does.
Socket connectFirst(const std::vector<std::string>& addresses, int32_t port);

// Resolves host and connects a blocking socket to the first of its addresses
// that accepts; kInvalidSocket when host is null, does not resolve, or none
// of its addresses accepts.
Socket connectStream(const char* host, int32_t port);

}  // namespace tarno::net

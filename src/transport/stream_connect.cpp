/*
 * Resolves a host to numeric addresses and tries them in order until one connects.
 */
#include "transport/stream_connect.h"

namespace tarno::net {

Socket connectFirst(const std::vector<std::string>& addresses, int32_t port) {
    for (const std::string& address : addresses) {
        const Socket socket = connectNumeric(address, port);
        if (socket != kInvalidSocket) return socket;
    }
    // An empty list, as for an unresolved host, ends here too.
    return kInvalidSocket;
}

Socket connectStream(const char* host, int32_t port) {
    return connectFirst(resolveStream(host, port), port);
}

}  // namespace tarno::net

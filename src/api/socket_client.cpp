// The bare TCP client exports, and the time-outs of a TCP handle.

#include "transport/socket_client.h"

#include "api/handle_registry.h"
#include "api/instrument_call.h"
#include "transport/net_platform.h"
#include "transport/socket_communicator.h"

using namespace tarno;

namespace {

// Undoes the cast SC_Connect applies to its result, so the value a caller holds becomes a
// net::Socket again for the send, receive and disconnect calls.
net::Socket toSocket(TARNO_SOCKET socket) {
    return static_cast<net::Socket>(socket);
}

}  // namespace

extern "C" {

TARNO_API int32_t TARNO_CALL SC_Init(void) {
    return guarded<int32_t>(-1, [] { return net::startup(); });
}

TARNO_API int32_t TARNO_CALL SC_Release(void) {
    return guarded<int32_t>(-1, [] { return net::cleanup(); });
}

// A socket value, not a status code, comes back here, so guarded is given TARNO_INVALID_SOCKET
// where the int32_t exports give it a number.
TARNO_API TARNO_SOCKET TARNO_CALL SC_Connect(const char* host, int32_t port) {
    return guarded<TARNO_SOCKET>(TARNO_INVALID_SOCKET,
                                 [&] { return static_cast<TARNO_SOCKET>(socketConnect(host, port)); });
}

// The value handed to guarded is a negated wsa code, the same one as in SC_Receive, and not the
// plain -1 of SC_Init.
TARNO_API int32_t TARNO_CALL SC_Send(TARNO_SOCKET socket, const char* data, int32_t length) {
    return guarded<int32_t>(-wsa::kFault, [&] { return socketSend(toSocket(socket), data, length); });
}

TARNO_API int32_t TARNO_CALL SC_Receive(TARNO_SOCKET socket, char* buffer, int32_t size) {
    return guarded<int32_t>(-wsa::kFault, [&] { return socketReceive(toSocket(socket), buffer, size); });
}

TARNO_API int32_t TARNO_CALL SC_Disconnect(TARNO_SOCKET socket) {
    return guarded<int32_t>(0, [&] { return socketDisconnect(toSocket(socket)); });
}

TARNO_API int32_t TARNO_CALL TARNO_SetTCPTimeout(TARNO_HANDLE handle, int32_t timeoutMs) {
    return guarded<int32_t>(-1, [&] {
        const std::shared_ptr<ICommunicator> communicator = findHandle(handle);
        auto* tcp = dynamic_cast<socket_communicator*>(communicator.get());
        return tcp == nullptr ? -1 : tcp->setTimeout(timeoutMs);
    });
}

}  // extern "C"

// Opening a handle by network address.

#include <memory>

#include "api/handle_factories.h"
#include "transport/socket_communicator.h"

namespace tarno {

ICommunicator* openSocketHandle(const char* host, int32_t port) {
    if (host == nullptr) return nullptr;
    auto communicator = std::make_unique<socket_communicator>();
    if (!communicator->connect(host, port)) return nullptr;
    // This must come before startReader, or the reader could take leftover bytes for a reply.
    communicator->drainStaleInput();
    communicator->startReader();
    // Ownership passes to the caller, and TARNO_close_handle deletes it.
    return communicator.release();
}

}  // namespace tarno

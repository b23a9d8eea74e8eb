// Library entry: initialisation, closing handles, failure texts.

#include <cstring>
#include <mutex>
#include <string>

#include "api/handle_registry.h"
#include "api/instrument_call.h"
#include "core/error_queue.h"
#include "core/library_state.h"
#include "transport/net_platform.h"

using namespace tarno;

namespace {

// The starts of the network stack that TARNO_Init(0) made and no
// TARNO_Release has cleaned up yet. A release beyond them cleans nothing up,
// so that it cannot end a start the application made itself (SC_Init, its own
// WSAStartup) and with it the application's sockets.
std::mutex networkStartsLock;
int32_t networkStarts = 0;

}  // namespace

extern "C" {

TARNO_API int32_t TARNO_CALL TARNO_Init(int32_t simulate) {
    return guarded<int32_t>(0, [&] {
        if (simulate != 0) {
            enableSimulationMode();
        } else {
            std::lock_guard<std::mutex> lock(networkStartsLock);
            if (net::startup() == 0) ++networkStarts;
        }
        return 0;
    });
}

TARNO_API int32_t TARNO_CALL TARNO_Release(void) {
    return guarded<int32_t>(0, [] {
        if (simulationMode()) return 0;
        std::lock_guard<std::mutex> lock(networkStartsLock);
        if (networkStarts > 0 && net::cleanup() == 0) --networkStarts;
        return 0;
    });
}

TARNO_API void TARNO_CALL TARNO_close_handle(TARNO_HANDLE handle) {
    guarded(0, [&] {
        std::shared_ptr<ICommunicator> communicator = retireHandle(handle);
        // Ends the call in progress and waits until no caller is inside; a
        // call still returning holds its own reference, and the last one
        // destroys the communicator.
        if (communicator) communicator->shutDown();
        return 0;
    });
}

TARNO_API int32_t TARNO_CALL TARNO_GetError(TARNO_HANDLE handle, char* buffer, int32_t size) {
    return guarded<int32_t>(-1, [&]() -> int32_t {
        if (handle == nullptr) return -1;
        std::string text;
        if (!takeError(text)) return -1;
        if (buffer == nullptr || size < 0 || static_cast<size_t>(size) < text.size() + 1) return -2;
        std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = '\0';
        return 0;
    });
}

}  // extern "C"

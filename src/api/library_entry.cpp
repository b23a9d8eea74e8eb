// Library entry: initialisation, closing handles, failure texts.

#include <cstring>
#include <string>

#include "api/instrument_call.h"
#include "core/error_queue.h"
#include "core/library_state.h"
#include "transport/net_platform.h"

using namespace tarno;

extern "C" {

TARNO_API int32_t TARNO_CALL TARNO_Init(int32_t simulate) {
    return guarded<int32_t>(0, [&] {
        if (simulate != 0) {
            enableSimulationMode();
        } else {
            net::startup();
        }
        return 0;
    });
}

TARNO_API int32_t TARNO_CALL TARNO_Release(void) {
    return guarded<int32_t>(0, [] {
        if (!simulationMode()) net::cleanup();
        return 0;
    });
}

TARNO_API void TARNO_CALL TARNO_close_handle(TARNO_HANDLE handle) {
    guarded(0, [&] {
        delete fromHandle(handle);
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

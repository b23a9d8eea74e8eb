// The calls beyond the specified interface: the calling thread's own failure
// text, the reply time-out of a handle, and the cancel of its calls.

#include <chrono>
#include <cstring>
#include <string>

#include "api/handle_registry.h"
#include "api/instrument_call.h"
#include "api/last_failure.h"

using namespace tarno;

extern "C" {

TARNO_API int32_t TARNO_CALL TARNO_GetLastFailure(char* buffer, int32_t size) {
    return guarded<int32_t>(-1, [&]() -> int32_t {
        const std::string* text = nullptr;
        if (!lastFailure(text)) return -1;
        if (buffer == nullptr || size < 0 || static_cast<size_t>(size) < text->size() + 1) return -2;
        std::memcpy(buffer, text->data(), text->size());
        buffer[text->size()] = '\0';
        return 0;
    });
}

TARNO_API int32_t TARNO_CALL TARNO_SetReplyTimeout(TARNO_HANDLE handle, int32_t timeoutMs) {
    return guarded<int32_t>(-1, [&]() -> int32_t {
        if (timeoutMs < 1 || timeoutMs > kLongestReplyTimeout.count()) return -1;
        const std::shared_ptr<ICommunicator> communicator = findHandle(handle);
        if (!communicator) return -1;
        communicator->setReplyTimeout(std::chrono::milliseconds(timeoutMs));
        return 0;
    });
}

TARNO_API int32_t TARNO_CALL TARNO_Cancel(TARNO_HANDLE handle) {
    return guarded<int32_t>(-1, [&]() -> int32_t {
        const std::shared_ptr<ICommunicator> communicator = findHandle(handle);
        if (!communicator) return -1;
        communicator->cancel();
        return 0;
    });
}

}  // extern "C"

// The device list: the attached instruments, or the simulated ones in
// simulation mode.

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "api/instrument_call.h"
#include "core/library_state.h"
#include "discovery/device_list_text.h"

using namespace tarno;

namespace {

// Size in bytes of the zeroed scratch buffer that listAttached allocates for each call.
constexpr size_t kWorkAreaSize = 51200;

// The return value is 3 on each path, so it says nothing about whether the list was copied. A null
// buffer still gets the count, and a buffer smaller than kSimulatedList comes back zeroed.
int32_t listSimulated(char* buffer, int32_t size) {
    if (buffer == nullptr) return 3;
    if (size > 0) std::memset(buffer, 0, static_cast<size_t>(size));
    if (size >= static_cast<int32_t>(kSimulatedList.size())) {
        std::memcpy(buffer, kSimulatedList.data(), kSimulatedList.size());
    }
    return 3;
}

int32_t listAttached(char* buffer, int32_t size) {
    // Checked before the memset, because a negative size cast to size_t would become a huge
    // length.
    if (buffer == nullptr || size < 4) return -1;
    std::memset(buffer, 0, static_cast<size_t>(size));
    // The nothrow form turns a failed allocation into -2; a throwing one would end in the caller's
    // catch as -4.
    std::unique_ptr<char[]> area(new (std::nothrow) char[kWorkAreaSize]());
    if (!area) return -2;
    const int32_t records = device_list_text(area.get(), kWorkAreaSize, DEVICE_COM);
    // Zero or a negative code goes back unchanged, with the buffer already zeroed.
    if (records < 1) return records;
    std::string list;
    const int32_t instruments = select_instruments(area.get(), list);
    // Too long a list is refused whole, not cut: with size 64, 64 bytes are copied and 65 give -3.
    if (list.size() > static_cast<size_t>(size)) return -3;
    std::memcpy(buffer, list.data(), list.size());
    return instruments;
}

}  // namespace

extern "C" {

TARNO_API int32_t TARNO_CALL TARNO_list(char* buffer, int32_t size) {
    return guarded<int32_t>(-4, [&]() -> int32_t {
        if (simulationMode()) return listSimulated(buffer, size);
        try {
            return listAttached(buffer, size);
        } catch (...) {
            // The buffer is left all zeros, as on every failure after it was
            // checked.
            if (buffer != nullptr && size >= 4) std::memset(buffer, 0, static_cast<size_t>(size));
            return -4;
        }
    });
}

}  // extern "C"

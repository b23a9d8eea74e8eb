// Pins the module that holds this code: its reference count no longer
// counts, and it stays loaded until the process ends.

#include <windows.h>

#include "core/library_pin.h"

namespace tarno {

void keepLibraryLoaded() noexcept {
    static const bool pinned = [] {
        HMODULE module = nullptr;
        return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                  reinterpret_cast<LPCWSTR>(&keepLibraryLoaded), &module) != 0;
    }();
    (void)pinned;
}

}  // namespace tarno

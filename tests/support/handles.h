#pragma once

// Handles for tests that drive a communicator of their own through the
// exported functions, and the communicator behind a handle.

#include <mutex>
#include <unordered_map>

#include "api/handle_registry.h"

namespace tarno::test {

// A handle for a communicator the test owns, issued once per communicator
// address (the registry never owns it).
inline TARNO_HANDLE borrowHandle(ICommunicator& communicator) {
    static std::mutex lock;
    static std::unordered_map<ICommunicator*, TARNO_HANDLE> issued;
    std::lock_guard<std::mutex> guard(lock);
    TARNO_HANDLE& handle = issued[&communicator];
    if (handle == nullptr) handle = lendHandle(communicator);
    return handle;
}

// The communicator behind a live handle; null otherwise. The test keeps the
// handle open while it uses the pointer.
inline ICommunicator* communicatorOf(TARNO_HANDLE handle) {
    return findHandle(handle).get();
}

}  // namespace tarno::test

#include "api/handle_registry.h"

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "core/library_pin.h"

namespace tarno {

namespace {

// Values start well away from 0 and small integers, and step by 16, so that
// a garbage value is unlikely to name a live handle.
constexpr uintptr_t kFirstValue = 0x7a700010;
constexpr uintptr_t kValueStep = 16;

struct Registry {
    std::shared_mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<ICommunicator>> live;
    uintptr_t next = kFirstValue;
};

Registry& registry() {
    // Never destroyed: a handle left open at exit must not be torn down
    // while the process ends around it.
    static Registry* instance = new Registry;
    return *instance;
}

TARNO_HANDLE issue(std::shared_ptr<ICommunicator> communicator) {
    Registry& handles = registry();
    std::unique_lock<std::shared_mutex> lock(handles.lock);
    const uintptr_t value = handles.next;
    if (value > UINTPTR_MAX - kValueStep) return nullptr;
    handles.live.emplace(value, std::move(communicator));
    handles.next = value + kValueStep;
    return reinterpret_cast<TARNO_HANDLE>(value);
}

}  // namespace

TARNO_HANDLE adoptHandle(ICommunicator* communicator) {
    std::shared_ptr<ICommunicator> owned(communicator);
    if (!owned) return nullptr;
    // The communicator's threads run library code until it is closed, which
    // may be never.
    keepLibraryLoaded();
    return issue(std::move(owned));
}

TARNO_HANDLE lendHandle(ICommunicator& communicator) {
    return issue(std::shared_ptr<ICommunicator>(&communicator, [](ICommunicator*) {}));
}

std::shared_ptr<ICommunicator> findHandle(TARNO_HANDLE handle) {
    Registry& handles = registry();
    std::shared_lock<std::shared_mutex> lock(handles.lock);
    const auto found = handles.live.find(reinterpret_cast<uintptr_t>(handle));
    return found == handles.live.end() ? nullptr : found->second;
}

std::shared_ptr<ICommunicator> retireHandle(TARNO_HANDLE handle) {
    Registry& handles = registry();
    std::unique_lock<std::shared_mutex> lock(handles.lock);
    const auto found = handles.live.find(reinterpret_cast<uintptr_t>(handle));
    if (found == handles.live.end()) return nullptr;
    std::shared_ptr<ICommunicator> communicator = std::move(found->second);
    handles.live.erase(found);
    return communicator;
}

}  // namespace tarno

#pragma once

// The shape every exported function shares: the exception barrier, the
// handle conversion, and one command's trip through a communicator.

#include <cstdint>
#include <utility>

#include "core/command.h"
#include "core/communicator.h"
#include "tarno.h"

namespace tarno {

inline ICommunicator* fromHandle(TARNO_HANDLE handle) {
    return reinterpret_cast<ICommunicator*>(handle);
}
inline TARNO_HANDLE toHandle(ICommunicator* communicator) {
    return reinterpret_cast<TARNO_HANDLE>(communicator);
}

// Runs body; any exception becomes onFailure, so nothing crosses the C
// interface.
template <class Result, class Body>
Result guarded(Result onFailure, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return onFailure;
    }
}

// Queues the command on the handle, waits until it is finished and turns the
// outcome into a result code, pushing the failure text when it failed. The
// handle must not be null.
int32_t execute(TARNO_HANDLE handle, ICommand& command);

// Ends a call refused before anything was queued: pushes the text and
// returns RESULT_FAILED.
int32_t refuseArgument(std::string text);

// One instrument call: a null handle gives RESULT_FAILED at once; otherwise
// make() builds the command (returned by value) and it is executed.
template <class Make>
int32_t callInstrument(TARNO_HANDLE handle, Make&& make) noexcept {
    return guarded<int32_t>(RESULT_FAILED, [&]() -> int32_t {
        if (handle == nullptr) return RESULT_FAILED;
        auto command = make();
        return execute(handle, command);
    });
}

}  // namespace tarno

#pragma once

// The shape every exported function shares: the exception barrier, the
// handle lookup, and one command's trip through a communicator.

#include <cstdint>
#include <string>
#include <utility>

#include "api/last_failure.h"
#include "core/command.h"
#include "core/communicator.h"
#include "tarno.h"

namespace tarno {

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

// guarded for the instrument functions: out of memory (the only exception
// they meet), RESULT_FAILED, the thread's last outcome a failure with an
// empty text, and no text queued.
template <class Body>
int32_t guardedCall(Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        recordFailure(std::string());
        return RESULT_FAILED;
    }
}

// Queues the command on the communicator, waits until it is finished and
// turns the outcome into a result code, pushing the failure text when it
// failed. Records the outcome as the thread's last.
int32_t execute(ICommunicator& communicator, ICommand& command);
// The same on a handle: RESULT_FAILED with no failure text when the handle
// is not live (null, closed, never issued).
int32_t execute(TARNO_HANDLE handle, ICommand& command);

// Ends a call refused before anything was queued: pushes the text and
// returns RESULT_FAILED.
int32_t refuseArgument(std::string text);

// Ends a call that failed without a failure text (null handle or pointer):
// RESULT_FAILED.
int32_t failWithoutText();

// One instrument call: a null handle gives RESULT_FAILED at once; otherwise
// make() builds the command (returned by value) and it is executed.
template <class Make>
int32_t callInstrument(TARNO_HANDLE handle, Make&& make) noexcept {
    return guardedCall([&]() -> int32_t {
        if (handle == nullptr) return failWithoutText();
        auto command = make();
        return execute(handle, command);
    });
}

}  // namespace tarno

#include "api/instrument_call.h"

#include "core/error_queue.h"
#include "core/spin_wait.h"

namespace tarno {

int32_t execute(TARNO_HANDLE handle, ICommand& command) {
    bool takenAtOnce = false;
    if (!fromHandle(handle)->enqueue(&command, takenAtOnce)) return RESULT_NOT_QUEUED;
    // Watch for the outcome briefly when it should come within a round trip;
    // behind other callers, sleep at once and leave the cores to the engine,
    // which nudges this caller awake once its command is written.
    command.done.wait(kHotWaitSpin, takenAtOnce);
    if (command.succeeded) return RESULT_OK;
    pushError(command.failureText);
    return command.transportFailed ? RESULT_FAILED : RESULT_REJECTED;
}

int32_t refuseArgument(std::string text) {
    pushError(std::move(text));
    return RESULT_FAILED;
}

}  // namespace tarno

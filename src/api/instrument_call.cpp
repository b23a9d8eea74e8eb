/*
 * Takes one command through its communicator and turns the outcome into a result code, leaving
 * failure texts in the error queue that TARNO_GetError empties.
 */
#include "api/instrument_call.h"

#include "core/error_queue.h"

namespace tarno {

int32_t execute(TARNO_HANDLE handle, ICommand& command) {
    // enqueue returns once the command is finished.
    if (!fromHandle(handle)->enqueue(&command)) return RESULT_NOT_QUEUED;
    if (command.succeeded) return RESULT_OK;
    pushError(command.failureText);
    // Both outcomes have pushed their text; transportFailed just picks the code.
    return command.transportFailed ? RESULT_FAILED : RESULT_REJECTED;
}

int32_t refuseArgument(std::string text) {
    pushError(std::move(text));
    return RESULT_FAILED;
}

}  // namespace tarno

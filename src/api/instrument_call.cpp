#include "api/instrument_call.h"

#include "api/handle_registry.h"
#include "api/last_failure.h"
#include "core/error_queue.h"

namespace tarno {

int32_t execute(ICommunicator& communicator, ICommand& command) {
    // enqueue returns once the command is finished.
    if (!communicator.enqueue(&command)) {
        failWithoutText();
        return RESULT_NOT_QUEUED;
    }
    if (command.succeeded) {
        recordSuccess();
        return RESULT_OK;
    }
    recordFailure(command.failureText);
    pushError(command.failureText);
    return command.transportFailed ? RESULT_FAILED : RESULT_REJECTED;
}

int32_t execute(TARNO_HANDLE handle, ICommand& command) {
    const std::shared_ptr<ICommunicator> communicator = findHandle(handle);
    if (!communicator) return failWithoutText();
    return execute(*communicator, command);
}

int32_t refuseArgument(std::string text) {
    recordFailure(text);
    pushError(std::move(text));
    return RESULT_FAILED;
}

int32_t failWithoutText() {
    recordFailure(std::string());
    return RESULT_FAILED;
}

}  // namespace tarno

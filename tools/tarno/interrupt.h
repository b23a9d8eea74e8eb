#pragma once

// Ctrl-C (SIGINT), SIGTERM and SIGHUP while an InterruptScope lives: the
// first one asks the running command to end cleanly (interrupted() turns
// true and the waits below return early); a second one ends the program at
// once. Outside a scope the signals keep their usual effect.

#include <chrono>

namespace tarno_cli {

class InterruptScope {
public:
    // firstNotice is written to standard error on the first signal,
    // secondNotice on the second, just before the program exits; both must
    // outlive the scope.
    InterruptScope(const char* firstNotice, const char* secondNotice);
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
};

bool interrupted();
// The shell's status for the first signal (128 + its number), 0 when none came.
int interruptExitStatus();
// Blocks for duration or until interrupted; false when interrupted.
bool sleepUnlessInterrupted(std::chrono::milliseconds duration);

// Writes to a closed pipe then fail with an error instead of killing the
// program, so that the command can end its work first.
void ignoreBrokenPipe();

}  // namespace tarno_cli

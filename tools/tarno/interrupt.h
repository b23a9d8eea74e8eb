#pragma once

// Ctrl-C (SIGINT), SIGTERM and SIGHUP while an InterruptScope lives (on
// Windows: Ctrl-C, Ctrl-Break, and closing the console window, logging off
// or shutting down): the first one asks the running command to end cleanly
// (interrupted() turns true, the waits below return early and the scope's
// action runs on a thread of its own); a second one ends the program at
// once. Outside a scope the signals keep their usual effect.

#include <chrono>
#include <functional>

namespace tarno_cli {

class InterruptScope {
public:
    // firstNotice is written to standard error on the first signal,
    // secondNotice on the second, just before the program exits; both must
    // outlive the scope. onFirst, when given, runs once after the first
    // signal, outside the signal's own context (it may call the library);
    // the scope's end waits for it.
    InterruptScope(const char* firstNotice, const char* secondNotice, std::function<void()> onFirst = {});
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
};

bool interrupted();
// True after an interrupt that leaves little time before the system ends the
// process (Windows ends it about 5 s after a console close, log-off or
// shutdown event; the terminal is gone after a SIGHUP): a clean stop must
// then bound its waits.
bool mustEndSoon();
// The shell's status for the first signal (128 + its number), 0 when none came.
int interruptExitStatus();
// Blocks for duration or until interrupted; false when interrupted.
bool sleepUnlessInterrupted(std::chrono::milliseconds duration);

// The interrupts and their exit statuses, for the help text.
const char* interruptStatusHelp();

// Writes to a closed pipe then fail with an error instead of killing the
// program, so that the command can end its work first.
void ignoreBrokenPipe();

}  // namespace tarno_cli

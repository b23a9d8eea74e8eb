#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>

#include "../interrupt.h"

namespace tarno_cli {

namespace {

// The shell's numbers: Ctrl-C as SIGINT, Ctrl-Break and shutdown as
// SIGTERM, a closed console as SIGHUP.
constexpr int kInterrupt = 2, kHangUp = 1, kTerminate = 15;

std::atomic<int> firstSignal{0};
std::atomic<bool> endsSoon{false};
HANDLE wakeEvent = nullptr;
// The scope's action, run by the handler's thread; actionDone is set once it
// has run or when there is none to run.
std::function<void()> firstAction;
HANDLE actionDone = nullptr;
const char* firstText = "";
const char* secondText = "";

void writeNotice(const char* text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

BOOL WINAPI onControl(DWORD event) {
    const int signal = event == CTRL_C_EVENT ? kInterrupt : event == CTRL_CLOSE_EVENT ? kHangUp : kTerminate;
    const bool ending =
        event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    // Known before interrupted() turns true: the stop then bounds its waits.
    if (ending) endsSoon.store(true);
    int expected = 0;
    if (!firstSignal.compare_exchange_strong(expected, signal)) {
        writeNotice(secondText);
        ExitProcess(static_cast<UINT>(128 + signal));
    }
    SetEvent(wakeEvent);
    writeNotice(firstText);
    if (firstAction) firstAction();
    SetEvent(actionDone);
    // After a close, log-off or shutdown event the system ends the process as
    // soon as this returns: hold it here so that the command ends cleanly and
    // exits with its own status (the system still ends it after its time-out).
    if (ending) Sleep(INFINITE);
    return TRUE;
}

}  // namespace

InterruptScope::InterruptScope(const char* firstNotice, const char* secondNotice,
                               std::function<void()> onFirst) {
    firstText = firstNotice;
    secondText = secondNotice;
    firstSignal.store(0);
    endsSoon.store(false);
    firstAction = std::move(onFirst);
    if (!wakeEvent) wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!actionDone) actionDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(wakeEvent);
    ResetEvent(actionDone);
    SetConsoleCtrlHandler(onControl, TRUE);
}

InterruptScope::~InterruptScope() {
    SetConsoleCtrlHandler(onControl, FALSE);
    // A handler already past its first test finishes the action first.
    if (firstSignal.load() != 0) WaitForSingleObject(actionDone, INFINITE);
    firstAction = nullptr;
}

bool interrupted() {
    return firstSignal.load() != 0;
}

bool mustEndSoon() {
    return endsSoon.load();
}

const char* interruptStatusHelp() {
    return "130 ended by Ctrl-C, 143 by Ctrl-Break, log-off or shutdown, 129 by closing the\n"
           "console window, each after a clean stop";
}

int interruptExitStatus() {
    const int signal = firstSignal.load();
    return signal != 0 ? 128 + signal : 0;
}

bool sleepUnlessInterrupted(std::chrono::milliseconds duration) {
    if (interrupted()) return false;
    if (wakeEvent)
        WaitForSingleObject(wakeEvent, static_cast<DWORD>(duration.count()));
    else
        Sleep(static_cast<DWORD>(duration.count()));
    return !interrupted();
}

void ignoreBrokenPipe() {
    // A write to a closed pipe fails with an error here; there is no signal.
}

}  // namespace tarno_cli

#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstring>

#include "../interrupt.h"

namespace tarno_cli {

namespace {

// The shell's numbers: Ctrl-C as SIGINT, Ctrl-Break and shutdown as
// SIGTERM, a closed console as SIGHUP.
constexpr int kInterrupt = 2, kHangUp = 1, kTerminate = 15;

std::atomic<int> firstSignal{0};
HANDLE wakeEvent = nullptr;
const char* firstText = "";
const char* secondText = "";

void writeNotice(const char* text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

BOOL WINAPI onControl(DWORD event) {
    const int signal = event == CTRL_C_EVENT ? kInterrupt : event == CTRL_CLOSE_EVENT ? kHangUp : kTerminate;
    int expected = 0;
    if (!firstSignal.compare_exchange_strong(expected, signal)) {
        writeNotice(secondText);
        ExitProcess(static_cast<UINT>(128 + signal));
    }
    SetEvent(wakeEvent);
    writeNotice(firstText);
    // After a close, log-off or shutdown event the system ends the process as
    // soon as this returns: hold it here so that the command ends cleanly and
    // exits with its own status (the system still ends it after its time-out).
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

}  // namespace

InterruptScope::InterruptScope(const char* firstNotice, const char* secondNotice) {
    firstText = firstNotice;
    secondText = secondNotice;
    firstSignal.store(0);
    if (!wakeEvent) wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(wakeEvent);
    SetConsoleCtrlHandler(onControl, TRUE);
}

InterruptScope::~InterruptScope() {
    SetConsoleCtrlHandler(onControl, FALSE);
}

bool interrupted() {
    return firstSignal.load() != 0;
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

// Process usage from the Windows process APIs.

#include <windows.h>
// After windows.h.
#include <psapi.h>
#include <tlhelp32.h>

#include "support/process_usage.h"

namespace tarno::test {
namespace {

size_t threadsOfThisProcess() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    const DWORD self = GetCurrentProcessId();
    size_t count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self) ++count;
    }
    CloseHandle(snapshot);
    return count;
}

}  // namespace

ProcessUsage processUsage() {
    ProcessUsage usage;
    usage.threads = threadsOfThisProcess();
    DWORD handles = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &handles)) usage.descriptors = handles;
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory)) {
        usage.residentBytes = memory.WorkingSetSize;
        usage.peakResidentBytes = memory.PeakWorkingSetSize;
    }
    return usage;
}

// std::clock() counts wall time on Windows; the process times count CPU time.
double processCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
    auto seconds = [](const FILETIME& time) {
        const ULONGLONG ticks = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
        return static_cast<double>(ticks) / 1e7;  // 100 ns ticks
    };
    return seconds(kernel) + seconds(user);
}

// A joined thread has ended, and Windows lists only threads that have not:
// the usage needs no time to settle.
ProcessUsage settledProcessUsage(const ProcessUsage&, std::chrono::milliseconds) {
    return processUsage();
}

}  // namespace tarno::test

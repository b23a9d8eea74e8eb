// Row 4: what open handles that carry no commands cost: the CPU time of the
// whole process over a few seconds with ten idle handles of one kind open,
// and the threads and resident memory they hold.

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "bench_setup.h"
#include "handles.h"
#include "process_stats.h"

namespace tarno::bench {

namespace {

constexpr std::chrono::milliseconds kSettle{500};
constexpr std::chrono::milliseconds kMeasured{3000};
constexpr double kMostCpu = 0.0001;  // of one core, per handle
constexpr double kMostThreads = 1;   // per handle

std::string perHandle(double value, const char* unit) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %s", value, unit);
    return text;
}

// openers: threads that open the handles side by side.
void idleRow(const BenchSetup& setup, Report& report, const std::string& kind, size_t openers,
             const std::function<TARNO_HANDLE(size_t)>& open) {
    const std::string group = "4 idle cost";
    const std::string what = std::to_string(kIdleHandles) + " idle " + kind + " handles";
    const int threadsBefore = threadCount();
    const long residentBefore = residentKiB();
    std::vector<TARNO_HANDLE> handles = openMany(kIdleHandles, openers, open);
    if (handles.size() != kIdleHandles) {
        closeAll(handles);
        return report.missing(group, what, "the handles did not open");
    }
    std::this_thread::sleep_for(kSettle);
    const double count = static_cast<double>(kIdleHandles);
    const double threads = (threadCount() - threadsBefore) / count;
    const double memory = static_cast<double>(residentKiB() - residentBefore) / count;
    const std::chrono::duration<double> length = kMeasured * setup.effort;
    const double cpuBefore = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(length);
    const double cpu = cpuSeconds() - cpuBefore;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    closeAll(handles);

    const double share = cpu / elapsed.count() / count;
    report.add({group, what + ", CPU per handle", percentOfCore(share) + " of a core", "", "", "< 0.01 %",
                share < kMostCpu});
    report.add({group, what + ", threads per handle", perHandle(threads, "threads"), "", "", "≤ 1",
                threads <= kMostThreads});
    report.add(
        {group, what + ", resident memory per handle", perHandle(memory, "KiB"), "", "", "", std::nullopt});
}

}  // namespace

void idleRows(const BenchSetup& setup, Report& report) {
    // A TCP open waits a second for stale input: open them side by side.
    idleRow(setup, report, "TCP", kIdleHandles, [&](size_t) { return openTcp(setup.tcpPort); });
    idleRow(setup, report, "simulated", 1, [](size_t) { return openSimulated(); });
    idleRow(setup, report, "serial", 1, [&](size_t index) { return openSerial(kIdlePtys + index); });
}

}  // namespace tarno::bench

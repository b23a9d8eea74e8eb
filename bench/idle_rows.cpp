// Row 4: what open handles that carry no commands cost: the CPU time of the
// whole process over a few seconds with ten idle handles of one kind open.

#include <chrono>
#include <functional>
#include <thread>

#include "bench_setup.h"
#include "handles.h"
#include "process_stats.h"

namespace tarno::bench {

namespace {

constexpr std::chrono::milliseconds kSettle{500};
constexpr std::chrono::milliseconds kMeasured{3000};
constexpr double kLimit = 0.001;  // of one core, per handle

// openers: threads that open the handles side by side.
void idleRow(const BenchSetup& setup, Report& report, const std::string& kind, size_t openers,
             const std::function<TARNO_HANDLE(size_t)>& open) {
    const std::string what = std::to_string(kIdleHandles) + " idle " + kind + " handles";
    std::vector<TARNO_HANDLE> handles = openMany(kIdleHandles, openers, open);
    if (handles.size() != kIdleHandles) {
        closeAll(handles);
        return report.missing("4 idle cost", what, "the handles did not open");
    }
    std::this_thread::sleep_for(kSettle);
    const auto length = std::chrono::milliseconds(static_cast<int64_t>(kMeasured.count() * setup.effort));
    const double cpuBefore = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(length);
    const double cpu = cpuSeconds() - cpuBefore;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    closeAll(handles);

    const double share = cpu / elapsed.count() / static_cast<double>(kIdleHandles);
    report.add({"4 idle cost", what + ", CPU per handle", percentOfCore(share) + " of a core", "", "",
                "< 0.1 %", share < kLimit});
}

}  // namespace

void idleRows(const BenchSetup& setup, Report& report) {
    // A TCP open waits a second for stale input: open them side by side.
    idleRow(setup, report, "TCP", kIdleHandles, [&](size_t) { return openTcp(setup.tcpPort); });
    idleRow(setup, report, "simulated", 1, [](size_t) { return openSimulated(); });
    idleRow(setup, report, "serial", 1, [&](size_t index) { return openSerial(kIdlePtys + index); });
}

}  // namespace tarno::bench

// Row 3: calls per second on one TCP handle from 1, 4 and 16 threads that
// call it as fast as they can, and the CPU time per call.

#include <chrono>
#include <vector>

#include "bench_setup.h"
#include "handles.h"
#include "parallel_calls.h"

namespace tarno::bench {

namespace {

constexpr size_t kThreadCounts[] = {1, 4, 16};
constexpr size_t kTurns = 5;
constexpr std::chrono::milliseconds kTurnLength{500};

}  // namespace

void throughputRows(const BenchSetup& setup, Report& report) {
    const std::string group = "3 throughput, one TCP handle";
    TARNO_HANDLE handle = openTcp(setup.tcpPort);
    if (handle == nullptr) return report.missing(group, "TARNO_Idle calls", "the handle did not open");

    std::vector<Tally> tallies(std::size(kThreadCounts));
    // With an effort of 1 each thread count gets five turns of 0.5 s, 2.5 s in all.
    const std::chrono::duration<double> length = kTurnLength * setup.effort;
    // The argument is ignored: every thread calls the same handle, whose commands are sent one at
    // a time.
    const auto call = [handle](size_t) { return TARNO_Idle(handle) == RESULT_OK; };
    // Thread counts alternate within a turn, so a slow spell of the machine falls on all of them
    // rather than on one; each count keeps its own tally across turns.
    for (size_t turn = 0; turn < kTurns; ++turn) {
        for (size_t i = 0; i < tallies.size(); ++i)
            callFromThreads(kThreadCounts[i], length, call, tallies[i]);
    }
    TARNO_close_handle(handle);

    // The baseline is entry 0, so kThreadCounts must start with 1.
    const double single = tallies[0].rate();
    for (size_t i = 0; i < tallies.size(); ++i) {
        const size_t threads = kThreadCounts[i];
        const std::string what =
            "TARNO_Idle calls, " + std::to_string(threads) + (threads == 1 ? " thread" : " threads");
        if (tallies[i].failed) {
            report.missing(group, what, "a call failed");
            continue;
        }
        const double rate = tallies[i].rate();
        // Only the 16-thread row is judged: at 1000 calls per second from one thread, 1200 from
        // sixteen gives 1.2 and passes, 900 fails.
        const bool last = i + 1 == tallies.size();
        report.add({group, what, perSecond(rate), i == 0 ? "" : "1 thread " + perSecond(single),
                    i == 0 ? "" : times(rate / single), last ? "≥ 1×" : "",
                    last ? std::optional<bool>(rate >= single) : std::nullopt});
    }
    // What waiting in line costs: the process's CPU time per call.
    const double singleCpu = tallies[0].cpuMicrosPerCall();
    // A failed count already has its missing row from the loop above, so it is skipped here; these
    // rows carry no verdict.
    for (size_t i = 0; i < tallies.size(); ++i) {
        if (tallies[i].failed) continue;
        const size_t threads = kThreadCounts[i];
        const std::string what = "TARNO_Idle, " + std::to_string(threads) +
                                 (threads == 1 ? " thread" : " threads") + ", CPU per call";
        const double cpu = tallies[i].cpuMicrosPerCall();
        report.add({group, what, micros(cpu), i == 0 ? "" : "1 thread " + micros(singleCpu),
                    i == 0 ? "" : times(cpu / singleCpu), "", std::nullopt});
    }
}

}  // namespace tarno::bench

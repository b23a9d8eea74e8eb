/*
 * Runs the same call on several threads at once and adds calls, wall time, CPU time and any
 * failure to the tally, which thus accumulates over repeated runs.
 */
#include "parallel_calls.h"

#include <atomic>
#include <thread>
#include <vector>

#include "process_stats.h"
#include "start_gate.h"

namespace tarno::bench {

void callFromThreads(size_t threads, std::chrono::duration<double> length,
                     const std::function<bool(size_t)>& call, Tally& tally) {
    StartGate gate;
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> calls{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> callers;
    for (size_t i = 0; i < threads; ++i) {
        callers.emplace_back([&, i] {
            gate.wait();
            uint64_t mine = 0;
            while (!stop.load() && !failed.load()) {
                if (!call(i)) failed = true;
                ++mine;
            }
            // Each thread counts privately and adds its total once, so the loop being measured
            // does not contend for a shared counter.
            calls += mine;
        });
    }
    const double cpuBefore = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    gate.open();
    std::this_thread::sleep_for(length);
    stop = true;
    for (std::thread& caller : callers) caller.join();
    // Read after the joins, so calls still in hand when stop was set are covered by the time as
    // well as by the count.
    tally.elapsed += std::chrono::steady_clock::now() - start;
    tally.cpuSeconds += cpuSeconds() - cpuBefore;
    tally.calls += calls.load();
    tally.failed = tally.failed || failed.load();
}

}  // namespace tarno::bench

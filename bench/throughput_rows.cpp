// Row 3: calls per second on one TCP handle from 1, 4 and 16 threads that
// call it as fast as they can.

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "bench_setup.h"
#include "handles.h"

namespace tarno::bench {

namespace {

constexpr size_t kThreadCounts[] = {1, 4, 16};
constexpr size_t kTurns = 5;
constexpr std::chrono::milliseconds kTurnLength{500};

struct Tally {
    uint64_t calls = 0;
    std::chrono::duration<double> elapsed{0};
    bool failed = false;
};

void callFromThreads(TARNO_HANDLE handle, size_t threadCount, std::chrono::milliseconds length,
                     Tally& tally) {
    std::atomic<bool> go{false};
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> calls{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> callers;
    for (size_t i = 0; i < threadCount; ++i) {
        callers.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            uint64_t mine = 0;
            while (!stop.load()) {
                if (TARNO_Idle(handle) != RESULT_OK) failed = true;
                ++mine;
            }
            calls += mine;
        });
    }
    const auto start = std::chrono::steady_clock::now();
    go = true;
    std::this_thread::sleep_for(length);
    stop = true;
    for (std::thread& caller : callers) caller.join();
    tally.elapsed += std::chrono::steady_clock::now() - start;
    tally.calls += calls.load();
    tally.failed = tally.failed || failed.load();
}

}  // namespace

void throughputRows(const BenchSetup& setup, Report& report) {
    const std::string group = "3 throughput, one TCP handle";
    TARNO_HANDLE handle = openTcp(setup.tcpPort);
    if (handle == nullptr) return report.missing(group, "TARNO_Idle calls", "the handle did not open");

    std::vector<Tally> tallies(std::size(kThreadCounts));
    const auto length = std::chrono::milliseconds(static_cast<int64_t>(kTurnLength.count() * setup.effort));
    for (size_t turn = 0; turn < kTurns; ++turn) {
        for (size_t i = 0; i < tallies.size(); ++i)
            callFromThreads(handle, kThreadCounts[i], length, tallies[i]);
    }
    TARNO_close_handle(handle);

    auto rate = [](const Tally& tally) { return static_cast<double>(tally.calls) / tally.elapsed.count(); };
    const double single = rate(tallies[0]);
    for (size_t i = 0; i < tallies.size(); ++i) {
        const size_t threads = kThreadCounts[i];
        const std::string what =
            "TARNO_Idle calls, " + std::to_string(threads) + (threads == 1 ? " thread" : " threads");
        if (tallies[i].failed) {
            report.missing(group, what, "a call failed");
            continue;
        }
        const bool last = i + 1 == tallies.size();
        report.add({group, what, perSecond(rate(tallies[i])), i == 0 ? "" : "1 thread " + perSecond(single),
                    i == 0 ? "" : times(rate(tallies[i]) / single), last ? "≥ 1×" : "",
                    last ? std::optional<bool>(rate(tallies[i]) >= single) : std::nullopt});
    }
}

}  // namespace tarno::bench

// Row 5: opening and closing a hundred handles: how long it takes, how many
// threads and how much memory it takes at the peak, and that nothing stays
// behind once they are closed.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "bench_setup.h"
#include "handles.h"
#include "process_stats.h"

namespace tarno::bench {

namespace {

constexpr size_t kHandles = 100;
constexpr std::chrono::seconds kSettleLimit{3};

// Samples the thread count every millisecond while it lives.
class ThreadPeak {
public:
    ThreadPeak() : sampler_([this] { run(); }) {}
    ~ThreadPeak() {
        stop_ = true;
        sampler_.join();
    }
    int peak() const { return peak_.load(); }

private:
    void run() {
        while (!stop_.load()) {
            const int now = threadCount();
            if (now > peak_.load()) peak_ = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::atomic<bool> stop_{false};
    std::atomic<int> peak_{0};
    std::thread sampler_;
};

// Waits (a little) for the thread count to come back to baseline: a closed
// handle's threads have been joined, but the system may lag in its count.
int settledThreads(int baseline) {
    const auto deadline = std::chrono::steady_clock::now() + kSettleLimit;
    while (threadCount() > baseline && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return threadCount();
}

std::string perHandle(long total, const char* unit) {
    char text[96];
    std::snprintf(text, sizeof text, "+%ld %s (%.2f per handle)", total, unit,
                  static_cast<double>(total) / static_cast<double>(kHandles));
    return text;
}

void scaleRows(Report& report, const std::string& kind, size_t openers,
               const std::function<TARNO_HANDLE(size_t)>& open) {
    const std::string group = "5 scale, " + std::to_string(kHandles) + " " + kind + " handles";
    const int threadsBefore = threadCount();
    const int descriptorsBefore = openDescriptors();
    resetPeakResident();
    const long residentBefore = residentKiB();

    int peakThreads = 0;
    const auto start = std::chrono::steady_clock::now();
    std::vector<TARNO_HANDLE> handles;
    {
        ThreadPeak sampled;
        handles = openMany(kHandles, openers, open);
        const bool allOpened = handles.size() == kHandles;
        closeAll(handles);
        peakThreads = sampled.peak() - 1;  // without the sampler; the openers have ended by then
        if (!allOpened) return report.missing(group, "open and close", "not every handle opened");
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const long peakMemory = peakResidentKiB() - residentBefore;
    const int threadsLeft = settledThreads(threadsBefore) - threadsBefore;
    const int descriptorsLeft = openDescriptors() - descriptorsBefore;

    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f s", elapsed.count());
    const std::string how = openers > 1 ? " (" + std::to_string(openers) + " opening threads)" : "";
    report.add({group, "open all, then close all" + how, seconds, "", "", "", std::nullopt});
    report.add({group, "peak threads, beyond the bench's", perHandle(peakThreads - threadsBefore, "threads"),
                "", "", "", std::nullopt});
    report.add({group, "peak resident memory", perHandle(peakMemory, "KiB"), "", "", "", std::nullopt});
    char left[64];
    std::snprintf(left, sizeof left, "%d threads, %d descriptors", threadsLeft, descriptorsLeft);
    report.add(
        {group, "left behind after closing", left, "", "", "none", threadsLeft <= 0 && descriptorsLeft <= 0});
}

}  // namespace

void scaleRows(const BenchSetup& setup, Report& report) {
    scaleRows(report, "simulated", 1, [](size_t) { return openSimulated(); });
    // A TCP open waits a second for stale input.
    scaleRows(report, "TCP", 10, [&](size_t) { return openTcp(setup.tcpPort); });
}

}  // namespace tarno::bench

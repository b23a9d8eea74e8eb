#pragma once

// Timings of single calls, the process CPU time they took, and their median,
// 99th percentile and CPU time per call.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "process_stats.h"

namespace tarno::bench {

struct LatencyStats {
    double medianMicros = 0;
    double p99Micros = 0;
    double cpuMicrosPerCall = 0;
    size_t count = 0;
};

class Samples {
public:
    void add(int64_t nanoseconds) { nanoseconds_.push_back(nanoseconds); }
    // The CPU time (user and system, of the whole process that made them) of
    // calls more calls.
    void addCpu(double seconds, size_t calls) {
        cpuSeconds_ += seconds;
        cpuCalls_ += calls;
    }
    size_t size() const { return nanoseconds_.size(); }
    LatencyStats stats() const;

private:
    std::vector<int64_t> nanoseconds_;
    double cpuSeconds_ = 0;
    size_t cpuCalls_ = 0;
};

// At most count calls, and none started after limit has passed (the first
// always is).
struct Batch {
    size_t count;
    std::chrono::duration<double> limit;
};

// Times the calls of a batch, one sample each, and the process CPU time over
// all of them; false as soon as a call fails (returns false).
template <class Call>
bool timeCalls(const Batch& batch, Samples& into, Call&& call) {
    using Clock = std::chrono::steady_clock;
    const double cpuBefore = cpuSeconds();
    const Clock::time_point first = Clock::now();
    size_t made = 0;
    bool failed = false;
    while (made < batch.count && (made == 0 || Clock::now() - first < batch.limit)) {
        const Clock::time_point start = Clock::now();
        if (!call()) {
            failed = true;
            break;
        }
        into.add(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
        ++made;
    }
    into.addCpu(cpuSeconds() - cpuBefore, made);
    return !failed;
}

}  // namespace tarno::bench

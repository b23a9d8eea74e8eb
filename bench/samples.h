#pragma once

// Timings of single calls, and their median and 99th percentile.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarno::bench {

struct LatencyStats {
    double medianMicros = 0;
    double p99Micros = 0;
    size_t count = 0;
};

class Samples {
public:
    void add(int64_t nanoseconds) { nanoseconds_.push_back(nanoseconds); }
    size_t size() const { return nanoseconds_.size(); }
    LatencyStats stats() const;

private:
    std::vector<int64_t> nanoseconds_;
};

// Times count calls of call, one sample each; false as soon as a call fails
// (returns false).
template <class Call>
bool timeCalls(size_t count, Samples& into, Call&& call) {
    using Clock = std::chrono::steady_clock;
    for (size_t i = 0; i < count; ++i) {
        const Clock::time_point start = Clock::now();
        if (!call()) return false;
        into.add(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
    }
    return true;
}

}  // namespace tarno::bench

/*
 * Sorts a copy of the samples to pick percentiles by rank, in microseconds; CPU time per call is
 * averaged separately, over its own call count.
 */
#include "samples.h"

#include <algorithm>

namespace tarno::bench {

namespace {

// The sample below which the given share of all samples lies.
double quantileMicros(std::vector<int64_t>& sorted, double share) {
    // Needs a non-empty vector, since size() - 1 would wrap; four samples at 0.5 give index 2, the
    // upper middle one.
    const size_t index =
        std::min(sorted.size() - 1, static_cast<size_t>(share * static_cast<double>(sorted.size())));
    return static_cast<double>(sorted[index]) / 1000.0;
}

}  // namespace

LatencyStats Samples::stats() const {
    LatencyStats stats;
    stats.count = nanoseconds_.size();
    if (cpuCalls_ > 0) stats.cpuMicrosPerCall = cpuSeconds_ * 1e6 / static_cast<double>(cpuCalls_);
    if (nanoseconds_.empty()) return stats;
    std::vector<int64_t> sorted = nanoseconds_;
    std::sort(sorted.begin(), sorted.end());
    stats.medianMicros = quantileMicros(sorted, 0.5);
    stats.p99Micros = quantileMicros(sorted, 0.99);
    return stats;
}

}  // namespace tarno::bench

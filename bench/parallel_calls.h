#pragma once

// Calls made as fast as they go from several threads at once, counted with
// the process CPU time they took.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace tarno::bench {

struct Tally {
    uint64_t calls = 0;
    double cpuSeconds = 0;
    std::chrono::duration<double> elapsed{0};
    bool failed = false;

    double rate() const { return static_cast<double>(calls) / elapsed.count(); }
    double cpuMicrosPerCall() const { return calls == 0 ? 0 : cpuSeconds * 1e6 / static_cast<double>(calls); }
};

// Runs call(i) over and over on threads i = 0 .. threads-1, all set off
// together, for length (a thread stops after the call in hand); adds to tally.
// A call that fails (returns false) stops every thread.
void callFromThreads(size_t threads, std::chrono::duration<double> length,
                     const std::function<bool(size_t)>& call, Tally& tally);

}  // namespace tarno::bench

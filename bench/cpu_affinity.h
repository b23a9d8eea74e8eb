#pragma once

// Restricting the benchmark process to some cores, for the busy-machine rows,
// or one thread to one core, so that contenders meet the same placement.

#include <optional>
#include <vector>

namespace tarno::bench {

// The cores the process may run on now, in ascending order.
std::vector<int> allowedCores();

// Restricts every thread of the process to cores for as long as it lives;
// the threads and processes they start meanwhile inherit the restriction.
// Afterwards every thread may run on the cores allowed before.
class ProcessPinning {
public:
    explicit ProcessPinning(const std::vector<int>& cores);
    ~ProcessPinning();
    ProcessPinning(const ProcessPinning&) = delete;
    ProcessPinning& operator=(const ProcessPinning&) = delete;

    // False when some thread could not be restricted.
    bool pinned() const { return pinned_; }

private:
    std::vector<int> before_;
    bool pinned_ = false;
};

// Restricts the calling thread to one core for as long as it lives (without
// a core, changes nothing); the threads and processes it starts meanwhile
// inherit the restriction.
class ThreadPinning {
public:
    explicit ThreadPinning(std::optional<int> core);
    ~ThreadPinning();
    ThreadPinning(const ThreadPinning&) = delete;
    ThreadPinning& operator=(const ThreadPinning&) = delete;

    bool pinned() const { return pinned_; }

private:
    std::vector<int> before_;  // empty when nothing was changed
    bool pinned_ = true;
};

}  // namespace tarno::bench

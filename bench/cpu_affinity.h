#pragma once

// Restricting the benchmark process to some cores, for the busy-machine rows.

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

}  // namespace tarno::bench

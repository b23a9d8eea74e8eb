#pragma once

// The simulated instrument's warm-up, worked out when it is asked for instead
// of counted down by a thread of its own: one step per (simulated) second
// from construction, each taken on the schedule it would have had. The first
// step at construction takes 15 to 14; a step finding the count at 0 (or
// below) ends the warm-up at -1. A skip sets the count to 1, which the
// following steps take to 0 and then -1; after the end it stays 1, since no
// step follows any more.
//
// Not synchronised: the simulator's answer loop is its only user.

#include <chrono>
#include <cstdint>

namespace tarno {

class warmup_clock {
public:
    using time_point = std::chrono::steady_clock::time_point;

    warmup_clock(int32_t seconds, time_point started);

    // The whole seconds left at now, -1 once the warm-up is over.
    int32_t remaining(time_point now);
    // "SENSor:SKIPwarmup" at now.
    void skip(time_point now);

private:
    // Takes every step due by now.
    void catch_up(time_point now);

    int32_t count_;
    bool first_step_ = true;
    bool counting_ = true;
    time_point next_step_;
};

}  // namespace tarno

#include "simulator/warmup_clock.h"

#include "simulator/time_scale.h"

namespace tarno {

warmup_clock::warmup_clock(int32_t seconds, time_point started) : count_(seconds), next_step_(started) {}

int32_t warmup_clock::remaining(time_point now) {
    catch_up(now);
    return count_;
}

void warmup_clock::skip(time_point now) {
    catch_up(now);
    count_ = 1;
}

void warmup_clock::catch_up(time_point now) {
    // Bounded: the count only falls, and the warm-up ends at the step after
    // it reaches 0.
    while (counting_ && next_step_ <= now) {
        if (first_step_ ? count_ != 0 : count_ > 0) {
            --count_;
            first_step_ = false;
            // Each second at the speed-up of the time it starts.
            next_step_ += simulated_delay(std::chrono::seconds(1));
        } else {
            count_ = -1;
            counting_ = false;
        }
    }
}

}  // namespace tarno

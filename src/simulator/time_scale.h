#pragma once

// Internal, for tests; not exported. The simulated instrument's delays (the
// one-second steps of its countdowns and the pause after a data fetch) are
// divided by a process-wide speed-up factor. 1, the default, is the
// instrument's own timing.

#include <chrono>
#include <cstdint>

namespace tarno {

// Factors below 1 count as 1. Takes effect at the next delay that starts.
void set_simulated_speed_up(int32_t factor);
int32_t simulated_speed_up();

// How long a delay of the instrument lasts at the current speed-up.
std::chrono::microseconds simulated_delay(std::chrono::milliseconds instrument_delay);

}  // namespace tarno

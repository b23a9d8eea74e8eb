/*
 * Keeps one atomic divisor that shortens simulated delays.
 */
#include "simulator/time_scale.h"

#include <atomic>

namespace tarno {

namespace {
std::atomic<int32_t> speed_up{1};
}

void set_simulated_speed_up(int32_t factor) {
    speed_up.store(factor < 1 ? 1 : factor);
}

int32_t simulated_speed_up() {
    return speed_up.load();
}

std::chrono::microseconds simulated_delay(std::chrono::milliseconds instrument_delay) {
    // Microseconds come before the division: 1 ms at a factor of 4 gives 250, not 0.
    return std::chrono::duration_cast<std::chrono::microseconds>(instrument_delay) / speed_up.load();
}

}  // namespace tarno

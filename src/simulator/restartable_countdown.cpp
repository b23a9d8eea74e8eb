/*
 * Re-arms or ends a countdown by changing its state under the lock and then notifying, so that a
 * waiting run wakes and sees the change.
 */
#include "simulator/restartable_countdown.h"

#include "simulator/time_scale.h"

namespace tarno {

std::optional<restartable_countdown::ticket> restartable_countdown::restart_unfinished(int32_t seconds) {
    ticket started;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Tested under the lock, so no run can bring the count to 0 before the re-arm.
        if (remaining_.load() <= 0) return std::nullopt;
        remaining_.store(seconds);
        started = ++current_;
    }
    changed_.notify_all();
    return started;
}

void restartable_countdown::stop_all() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
}

std::chrono::steady_clock::duration restartable_countdown::step() {
    return simulated_delay(std::chrono::seconds(1));
}

}  // namespace tarno

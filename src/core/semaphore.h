#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tarno {

// Counting semaphore: wait() blocks until the count is positive and takes one;
// notify() adds one and wakes one waiter.
class Semaphore {
public:
    void wait();
    // As wait(), but first watches the count for up to spin without blocking,
    // for waits that usually end within microseconds; and again each time
    // nudge() wakes it.
    // spinAtOnce false: block at once, and spin only once nudged.
    void wait(std::chrono::microseconds spin, bool spinAtOnce = true);
    void notify();
    // Tells a waiter of wait(spin) that the count is coming soon: a blocked
    // waiter wakes and spins again, so that the notify() that follows finds it
    // running and need not wake it.
    void nudge();
    // Drops every pending count, then adds one: wakes a waiter exactly once.
    void resetAndNotify();

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    // Changed only under mutex_; read without it while spinning.
    std::atomic<int32_t> count_{0};
    uint32_t nudges_ = 0;  // under mutex_
};

}  // namespace tarno

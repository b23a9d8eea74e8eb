#pragma once

// A short, bounded spin before a blocking wait. On the hot path of a round
// trip the awaited event usually comes within microseconds; catching it
// while still running saves the sleep and the wake-up (several microseconds
// each, far more on a virtual machine whose idle core has halted). The spin
// yields the core now and then, so that on a machine with few cores the very
// thread it waits for is not kept from running.

#include <chrono>

#if defined(_M_X64) || defined(_M_IX86)
#include <intrin.h>
#endif
#include <mutex>
#include <thread>

namespace tarno {

// How long the hot-path waits spin before they block.
inline constexpr std::chrono::microseconds kHotWaitSpin{100};

// Tells the processor that this is a spin loop.
inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(_M_X64) || defined(_M_IX86)
    _mm_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ __volatile__("yield");
#endif
}

// Polls ready() for up to limit; true as soon as it holds, false when the
// limit passed without it.
template <class Ready>
bool spinUntil(Ready&& ready, std::chrono::microseconds limit) {
    constexpr int kPausesPerYield = 32;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        for (int i = 0; i < kPausesPerYield; ++i) {
            if (ready()) return true;
            cpuRelax();
        }
        if (std::chrono::steady_clock::now() >= deadline) return ready();
        std::this_thread::yield();
    }
}

// Takes a mutex that others hold only for a moment (to queue or take one
// item): spins for it briefly rather than sleeping on it, since the wake-up
// would cost far more than the wait; blocks when the holder is held up.
inline std::unique_lock<std::mutex> lockBriefly(std::mutex& mutex) {
    constexpr std::chrono::microseconds kLockSpin{20};
    std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
    if (!lock.owns_lock() && !spinUntil([&lock] { return lock.try_lock(); }, kLockSpin)) lock.lock();
    return lock;
}

}  // namespace tarno

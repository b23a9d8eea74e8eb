#include "core/semaphore.h"

#include "core/spin_wait.h"

namespace tarno {

void Semaphore::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    condition_.wait(lock, [this] { return count_.load() > 0; });
    count_.fetch_sub(1);
}

void Semaphore::wait(std::chrono::microseconds spin, bool spinAtOnce) {
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    for (bool spinning = spinAtOnce;; spinning = true) {
        // notify() raises the count under the mutex and lets the mutex go a
        // moment later: wait for both without sleeping. Returning only with
        // the mutex held keeps notify() done with this object before a waiter
        // may destroy it.
        if (spinning && spinUntil([this] { return count_.load(std::memory_order_acquire) > 0; }, spin)) {
            spinUntil([&lock] { return lock.try_lock(); }, spin);
        }
        if (!lock.owns_lock()) lock.lock();
        const uint32_t nudged = nudges_;
        condition_.wait(lock, [&] { return count_.load() > 0 || nudges_ != nudged; });
        if (count_.load() > 0) break;
        lock.unlock();
    }
    count_.fetch_sub(1);
}

void Semaphore::notify() {
    const auto lock = lockBriefly(mutex_);
    count_.fetch_add(1);
    condition_.notify_one();
}

void Semaphore::nudge() {
    const auto lock = lockBriefly(mutex_);
    ++nudges_;
    condition_.notify_one();
}

void Semaphore::resetAndNotify() {
    std::lock_guard<std::mutex> lock(mutex_);
    count_.store(1);
    condition_.notify_one();
}

}  // namespace tarno

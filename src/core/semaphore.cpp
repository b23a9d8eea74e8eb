#include "core/semaphore.h"

namespace tarno {

void Semaphore::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    condition_.wait(lock, [this] { return count_ > 0; });
    --count_;
}

// The notify runs under the mutex: a waiter released by it may destroy the
// semaphore as soon as it has the mutex.
void Semaphore::notify() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    condition_.notify_one();
}

}  // namespace tarno

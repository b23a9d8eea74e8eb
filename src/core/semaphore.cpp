#include "core/semaphore.h"

namespace tarno {

void Semaphore::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    condition_.wait(lock, [this] { return count_ > 0; });
    --count_;
}

void Semaphore::notify() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    condition_.notify_one();
}

void Semaphore::resetAndNotify() {
    std::lock_guard<std::mutex> lock(mutex_);
    count_ = 1;
    condition_.notify_one();
}

}  // namespace tarno

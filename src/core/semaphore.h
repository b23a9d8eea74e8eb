#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tarno {

// Counting semaphore: wait() blocks until the count is positive and takes one;
// notify() adds one and wakes one waiter.
class Semaphore {
public:
    void wait();
    void notify();

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    int32_t count_ = 0;  // under mutex_
};

}  // namespace tarno

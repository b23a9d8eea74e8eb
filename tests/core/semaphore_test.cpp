#include "core/semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace tarno {
namespace {

using namespace std::chrono_literals;

// A notify that comes at once, and one that comes long after the waiter has
// gone to sleep, both release it; nothing else does.
TEST(Semaphore, OnlyNotifyReleasesTheWaiterWhenEverItComes) {
    for (const auto delay : {0ms, 30ms}) {
        Semaphore semaphore;
        std::atomic<bool> released{false};
        std::thread waiter([&] {
            semaphore.wait();
            released = true;
        });
        std::this_thread::sleep_for(delay + 20ms);
        EXPECT_FALSE(released.load()) << "released without a notify";
        semaphore.notify();
        waiter.join();
        EXPECT_TRUE(released.load());
    }
}

// Each notify lets exactly one wait through, counted ahead of the waits.
TEST(Semaphore, CountsNotifiesAheadOfWaits) {
    Semaphore semaphore;
    semaphore.notify();
    semaphore.notify();
    semaphore.wait();
    semaphore.wait();
    auto third = std::async(std::launch::async, [&] { semaphore.wait(); });
    EXPECT_EQ(third.wait_for(30ms), std::future_status::timeout);
    semaphore.notify();
    EXPECT_EQ(third.wait_for(5s), std::future_status::ready);
}

// The waiter may destroy the semaphore as soon as its wait returns: the
// notifier must be done with it by then (ASan and TSan see a late touch).
TEST(Semaphore, AWaiterMayDestroyTheSemaphoreOnceReleased) {
    for (int round = 0; round < 200; ++round) {
        auto* semaphore = new Semaphore;
        std::thread notifier([semaphore] { semaphore->notify(); });
        semaphore->wait();
        delete semaphore;
        notifier.join();
    }
}

}  // namespace
}  // namespace tarno

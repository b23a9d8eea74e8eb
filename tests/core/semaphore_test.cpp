#include "core/semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace tarno {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::microseconds kSpin{200};

enum class Wait { Blocking, SpinningFirst, SpinningOnlyWhenNudged };

void waitAs(Semaphore& semaphore, Wait how) {
    switch (how) {
        case Wait::Blocking:
            return semaphore.wait();
        case Wait::SpinningFirst:
            return semaphore.wait(kSpin);
        case Wait::SpinningOnlyWhenNudged:
            return semaphore.wait(kSpin, false);
    }
}

class SemaphoreWaits : public ::testing::TestWithParam<Wait> {};

// A notify that comes while the waiter still spins, and one that comes long
// after it has gone to sleep, both release it; a nudge never does.
TEST_P(SemaphoreWaits, OnlyNotifyReleasesTheWaiterWhenEverItComes) {
    for (const auto delay : {0ms, 30ms}) {
        Semaphore semaphore;
        std::atomic<bool> released{false};
        std::thread waiter([&] {
            waitAs(semaphore, GetParam());
            released = true;
        });
        std::this_thread::sleep_for(delay);
        semaphore.nudge();
        std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(released.load()) << "a nudge released the waiter";
        semaphore.notify();
        waiter.join();
        EXPECT_TRUE(released.load());
    }
}

// Each notify lets exactly one wait through, counted ahead of the waits.
TEST_P(SemaphoreWaits, CountsNotifiesAheadOfWaits) {
    Semaphore semaphore;
    semaphore.notify();
    semaphore.notify();
    waitAs(semaphore, GetParam());
    waitAs(semaphore, GetParam());
    auto third = std::async(std::launch::async, [&] { waitAs(semaphore, GetParam()); });
    EXPECT_EQ(third.wait_for(30ms), std::future_status::timeout);
    semaphore.notify();
    EXPECT_EQ(third.wait_for(5s), std::future_status::ready);
}

// The waiter may destroy the semaphore as soon as its wait returns: the
// notifier must be done with it by then (ASan and TSan see a late touch).
TEST_P(SemaphoreWaits, AWaiterMayDestroyTheSemaphoreOnceReleased) {
    for (int round = 0; round < 200; ++round) {
        auto* semaphore = new Semaphore;
        std::thread notifier([semaphore] { semaphore->notify(); });
        waitAs(*semaphore, GetParam());
        delete semaphore;
        notifier.join();
    }
}

INSTANTIATE_TEST_SUITE_P(AllWaits, SemaphoreWaits,
                         ::testing::Values(Wait::Blocking, Wait::SpinningFirst,
                                           Wait::SpinningOnlyWhenNudged));

TEST(Semaphore, ResetAndNotifyReleasesOneWaitWhateverWasCounted) {
    Semaphore semaphore;
    semaphore.notify();
    semaphore.notify();
    semaphore.resetAndNotify();
    semaphore.wait(kSpin);
    auto second = std::async(std::launch::async, [&] { semaphore.wait(kSpin); });
    EXPECT_EQ(second.wait_for(30ms), std::future_status::timeout);
    semaphore.notify();
    EXPECT_EQ(second.wait_for(5s), std::future_status::ready);
}

}  // namespace
}  // namespace tarno

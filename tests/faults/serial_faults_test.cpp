// Serial faults at the handle level, over a pseudo-terminal standing in for
// the instrument's line: the other end going away under an open handle, and
// an instrument that stops taking bytes off the line.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "discovery/device_rescan.h"
#include "fault_support.h"
#include "support/attached_instrument.h"
#include "support/process_usage.h"

namespace tarno::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class SerialFaultTest : public ::testing::Test {
protected:
    SerialFaultTest() : instrument(sys, "1-1", "TS0007") {
        device_rescan();
        takeAllErrors();
    }
    ~SerialFaultTest() override { takeAllErrors(); }

    // Waits until the process runs count threads.
    static bool waitForThreads(size_t count) {
        const Clock::time_point deadline = Clock::now() + 5s;
        while (processUsage().threads != count) {
            if (Clock::now() >= deadline) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    SysfsFixture sys;
    AttachedInstrument instrument;
};

TEST_F(SerialFaultTest, WhenTheOtherEndGoesAwayTheReaderEndsCommandsFailAndCloseStillWorks) {
    const ProcessUsage before = processUsage();
    TARNO_HANDLE handle = TARNO_open_sn("TS0007");
    ASSERT_NE(handle, nullptr);
    test::communicatorOf(handle)->setReplyTimeout(300ms);
    ASSERT_EQ(TARNO_Idle(handle), RESULT_OK);
    const size_t running = processUsage().threads;

    instrument.pty.hangUp();  // ends the instrument's own thread
    EXPECT_TRUE(waitForThreads(running - 1));

    // Every call now fails at once, unwritten: the first with the serial
    // layer's read failure, the others saying the connection was closed.
    const std::vector<int32_t> results = onThreads(4, [&](size_t) { return TARNO_Idle(handle); });
    EXPECT_EQ(results, std::vector<int32_t>(4, RESULT_FAILED));
    std::vector<std::string> expected(3, std::string(kConnectionClosedText) + "-4");
    expected.push_back("Communication error. Error code: -4");  // sorts last
    EXPECT_EQ(sortedErrors(), expected);

    auto closing = std::async(std::launch::async, [handle] { TARNO_close_handle(handle); });
    ASSERT_EQ(closing.wait_for(10s), std::future_status::ready);
    ProcessUsage target = before;
    target.threads -= 1;      // the instrument's thread is gone
    target.descriptors -= 2;  // and its two pseudo-terminal ends
    const ProcessUsage after = settledProcessUsage(target);
    EXPECT_EQ(after.threads, before.threads - 1);          // the instrument's thread is gone
    EXPECT_EQ(after.descriptors, before.descriptors - 2);  // and its two pseudo-terminal ends
}

TEST_F(SerialFaultTest, AWriteTheInstrumentDoesNotTakeFailsAfterFiveSecondsAndTheNextCommandGoesThrough) {
    TARNO_HANDLE handle = TARNO_open_sn("TS0007");
    ASSERT_NE(handle, nullptr);
    instrument.pty.pauseReading(true);
    // Far more than the line's buffers hold.
    const std::string address(4 << 20, '1');
    auto next = std::async(std::launch::async, [&] {
        // Queued once the long write is under way.
        const Clock::time_point deadline = Clock::now() + 10s;
        while (instrument.pty.unreadBytes() < 1024 && Clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        return TARNO_Idle(handle);
    });
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(TARNO_SetIPAddress(handle, address.c_str()), RESULT_FAILED);
    EXPECT_GE(Clock::now() - start, 4900ms);
    EXPECT_EQ(takeAllErrors(), std::vector<std::string>{"-4"});

    // Taking bytes again, the instrument sees the cut-off text and IDLE as
    // one line, and answers it.
    instrument.pty.pauseReading(false);
    EXPECT_EQ(next.get(), RESULT_OK);
    EXPECT_TRUE(takeAllErrors().empty());
    auto closing = std::async(std::launch::async, [handle] { TARNO_close_handle(handle); });
    EXPECT_EQ(closing.wait_for(10s), std::future_status::ready);
}

}  // namespace
}  // namespace tarno::test

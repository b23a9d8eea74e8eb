// Serial handles beside rescans on other threads, and an idle handle's cost.

#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "api/instrument_call.h"
#include "discovery/device_rescan.h"
#include "support/attached_instrument.h"
#include "support/closing_calls.h"
#include "support/error_texts.h"
#include "support/handles.h"
#include "tarno.h"

namespace tarno {
namespace {

using namespace std::chrono_literals;
using test::AttachedInstrument;
using test::SysfsFixture;

std::chrono::nanoseconds processCpuTime() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

TEST(SerialConcurrency, HandlesKeepWorkingWhileOtherThreadsRescan) {
    SysfsFixture sys;
    AttachedInstrument first(sys, "1-1", "TS0001", "ttyUSB0");
    AttachedInstrument second(sys, "1-2", "TS0002", "ttyUSB1");
    device_rescan();  // forget what earlier tests in this process attached
    TARNO_HANDLE handles[] = {TARNO_open_sn("TS0001"), TARNO_open_sn("TS0002")};
    ASSERT_NE(handles[0], nullptr);
    ASSERT_NE(handles[1], nullptr);

    constexpr int kRounds = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (TARNO_HANDLE handle : handles) {
        threads.emplace_back([&failures, handle] {
            for (int i = 0; i < kRounds; ++i) {
                if (TARNO_Idle(handle) != RESULT_OK) ++failures;
            }
        });
    }
    for (int lister = 0; lister < 2; ++lister) {
        threads.emplace_back([&failures] {
            char list[1024];
            for (int i = 0; i < kRounds; ++i) {
                if (TARNO_list(list, sizeof list) != 2) ++failures;
                device_rescan();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    for (TARNO_HANDLE handle : handles) TARNO_close_handle(handle);
    EXPECT_TRUE(test::takeAllErrors().empty());
}

TEST(SerialConcurrency, ErasingAPortInUseEndsItsCommandsCleanly) {
    SysfsFixture sys;
    AttachedInstrument instrument(sys, "1-1", "TS0001");
    device_rescan();
    TARNO_HANDLE handle = TARNO_open_sn("TS0001");
    ASSERT_NE(handle, nullptr);
    // The command in flight when the port goes waits for a reply that cannot come.
    test::communicatorOf(handle)->setReplyTimeout(300ms);
    std::atomic<int32_t> last{RESULT_OK};
    std::thread caller([&] {
        for (int i = 0; i < 2000 && last.load() == RESULT_OK; ++i) last.store(TARNO_Idle(handle));
    });
    std::this_thread::sleep_for(30ms);
    sys.removeUsbDevice("1-1");
    device_rescan();
    caller.join();
    EXPECT_EQ(last.load(), RESULT_FAILED);
    TARNO_close_handle(handle);
    test::takeAllErrors();
}

// As on a simulated handle: the call in progress ends at once, the calls in
// line too with a text each, and the closed handle is no handle any more.
TEST(SerialConcurrency, ClosingReleasesEveryWaitingCallWithItsCodeAndText) {
    SysfsFixture sys;
    AttachedInstrument instrument(sys, "1-1", "TS0001", "ttyUSB0", [](const std::string& line) {
        return line == "MEASure:TCP:OPEN" ? std::string() : test::PtyInstrument::answerOk(line);
    });
    device_rescan();
    test::takeAllErrors();
    TARNO_HANDLE handle = TARNO_open_sn("TS0001");
    ASSERT_NE(handle, nullptr);
    test::communicatorOf(handle)->setReplyTimeout(20s);
    const std::vector<test::HandleCall> inLine(3, [](TARNO_HANDLE h) { return TARNO_Idle(h); });
    const test::ClosingOutcome outcome = test::closeWhileCallsWait(handle, TARNO_TCP_Open, inLine);
    test::expectEveryCallReleased(outcome, inLine.size());
    // The port is free again.
    TARNO_HANDLE again = TARNO_open_sn("TS0001");
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(TARNO_Idle(again), RESULT_OK);
    TARNO_close_handle(again);
}

TEST(SerialConcurrency, AnIdleHandleDoesNotKeepACpuBusy) {
    SysfsFixture sys;
    AttachedInstrument instrument(sys, "1-1", "TS0001");
    device_rescan();
    TARNO_HANDLE handle = TARNO_open_sn("TS0001");
    ASSERT_NE(handle, nullptr);
    const auto before = processCpuTime();
    std::this_thread::sleep_for(1s);
    const auto used = processCpuTime() - before;
    TARNO_close_handle(handle);
    // A reader that polls without waiting would use the whole second.
    EXPECT_LT(used, 200ms) << std::chrono::duration_cast<std::chrono::milliseconds>(used).count() << " ms";
}

}  // namespace
}  // namespace tarno

// A simulation handle driven through the communicator engine: commands and
// replies, time-outs, concurrent callers, idle cost and a prompt, complete
// close.

#include "simulator/simulator_communicator.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/handle_factories.h"
#include "api/instrument_call.h"
#include "simulator_probe.h"
#include "support/error_texts.h"
#include "support/handles.h"
#include "support/process_usage.h"

namespace tarno::test {
namespace {

struct HandleCloser {
    void operator()(ICommunicator* communicator) const { delete communicator; }
};
using Handle = std::unique_ptr<ICommunicator, HandleCloser>;

Handle openHandle() {
    Handle handle(openSimulatedHandle());
    EXPECT_NE(handle, nullptr);
    return handle;
}

struct Outcome {
    int32_t result;
    std::string text;  // the reply, or the failure text
};

Outcome query(ICommunicator& handle, const std::string& text) {
    char buffer[1024] = {};
    SingleStringReturnCommand command(text);
    command.output = buffer;
    command.capacity = sizeof buffer;
    const int32_t result = execute(handle, command);
    return {result, result == RESULT_OK ? std::string(buffer) : command.failureText};
}

int32_t acknowledge(ICommunicator& handle, const std::string& text) {
    NoReturnCommand command(text);
    return execute(handle, command);
}

class SimulatorCommunicatorTest : public ::testing::Test {
protected:
    void SetUp() override { takeAllErrors(); }
    void TearDown() override { takeAllErrors(); }
};

TEST_F(SimulatorCommunicatorTest, CommandsThroughTheEngineGetTheSimulatedReplies) {
    Handle handle = openHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(acknowledge(*handle, "MEASure:IDLE"), RESULT_OK);

    SingleBoolReturnCommand completed("MEASure:COMPlete?");
    int32_t value = -5;
    completed.output = &value;
    EXPECT_EQ(execute(*handle, completed), RESULT_OK);
    EXPECT_EQ(value, 1);

    const Outcome speed = query(*handle, "SYSTem:CONFig? speed");
    EXPECT_EQ(speed.result, RESULT_OK);
    EXPECT_EQ(speed.text, "50");
    EXPECT_EQ(query(*handle, "MEASURE:QFIT?").text, "f_center=12500,FWH=0,Q=2100");

    // A reply other than "OK" is refused by an acknowledging command.
    EXPECT_EQ(acknowledge(*handle, "MEASURE:QFIT?"), RESULT_REJECTED);
    EXPECT_EQ(takeAllErrors(),
              std::vector<std::string>{"MEASURE:QFIT? command execute failed. Received message "
                                       "is: f_center=12500,FWH=0,Q=2100"});
}

TEST_F(SimulatorCommunicatorTest, UnansweredCommandTimesOutAndLeavesNothingBehind) {
    Handle handle = openHandle();
    ASSERT_NE(handle, nullptr);
    handle->setReplyTimeout(std::chrono::milliseconds(300));
    for (const char* unanswered : {"SYSTem:CONFig? LaserLimit", "MEASure:ISDAta?"}) {
        SCOPED_TRACE(unanswered);
        const Outcome outcome = query(*handle, unanswered);
        EXPECT_EQ(outcome.result, RESULT_FAILED);
        EXPECT_EQ(takeAllErrors(), std::vector<std::string>{""});
        // The next command gets its own reply, not a late one.
        EXPECT_EQ(query(*handle, "MEASure:TECLaser?").text, "a=20,a=0");
    }
}

TEST_F(SimulatorCommunicatorTest, ConcurrentCallersEachGetTheirOwnReply) {
    Handle handle = openHandle();
    ASSERT_NE(handle, nullptr);
    const char* const commands[] = {"MEASURE:QFIT?", "MEASure:TECLaser?", "SYSTem:CONFig? laserlimit",
                                    "MEASure:TRACkpeak? 1"};
    const char* const replies[] = {"f_center=12500,FWH=0,Q=2100", "a=20,a=0", "200",
                                   "dc_setpoint_peak=110,signal_peak=10"};
    std::vector<std::future<int32_t>> callers;
    for (int caller = 0; caller < 4; ++caller) {
        callers.push_back(std::async(std::launch::async, [&, caller] {
            int32_t wrong = 0;
            for (int call = 0; call < 50; ++call) {
                const Outcome outcome = query(*handle, commands[caller]);
                if (outcome.result != RESULT_OK || outcome.text != replies[caller]) ++wrong;
            }
            return wrong;
        }));
    }
    for (auto& caller : callers) EXPECT_EQ(caller.get(), 0);
}

TEST_F(SimulatorCommunicatorTest, TwoHandlesAreIndependent) {
    Handle first = openHandle();
    Handle second = openHandle();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(acknowledge(*first, "MEASure:QTFScan 1.000,2.000,3.000,4.000,5.000,6.000,7.000,8.000,9"),
              RESULT_OK);
    EXPECT_EQ(query(*first, "MEASure:COMPlete?").text, "0");
    EXPECT_EQ(query(*second, "MEASure:COMPlete?").text, "1");
    EXPECT_EQ(acknowledge(*second, "SENSor:SKIPwarmup"), RESULT_OK);
    EXPECT_LE(std::stoi(query(*second, "SYSTem:WARMup?").text), 1);
    EXPECT_GE(std::stoi(query(*first, "SYSTem:WARMup?").text), 10);
}

// Process CPU time, all threads together.
double cpuSeconds() {
    return processCpuSeconds();
}

TEST_F(SimulatorCommunicatorTest, IdleHandleUsesNoMeasurableCpu) {
    Handle handle = openHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(acknowledge(*handle, "MEASure:IDLE"), RESULT_OK);
    const double before = cpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // A reader that polled without waiting would burn about a whole second.
    EXPECT_LT(cpuSeconds() - before, 0.1);
}

size_t threadCount() {
#ifdef __linux__
    // A sanitizer runtime starts its own helper thread with the first thread
    // the process creates; make sure it exists before counting.
    static const bool helpersStarted = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)helpersStarted;
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
#else
    return 0;
#endif
}

// Waits (bounded) until the process is back to count threads.
size_t settledThreadCount(size_t count) {
    const Clock::time_point deadline = Clock::now() + 5s;
    size_t now = threadCount();
    while (now != count && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        now = threadCount();
    }
    return now;
}

TEST_F(SimulatorCommunicatorTest, ClosingDuringTimedProceduresIsPromptAndLeavesNoThread) {
#ifndef __linux__
    GTEST_SKIP() << "counts threads through /proc";
#endif
    const size_t threadsBefore = threadCount();
    Handle handle = openHandle();
    ASSERT_NE(handle, nullptr);
    // Warm-up, scan, sweep and settling all under way, and a fetch's pause.
    EXPECT_EQ(acknowledge(*handle, "MEASure:QTFScan 1.000,2.000,3.000,4.000,5.000,6.000,7.000,8.000,9"),
              RESULT_OK);
    EXPECT_EQ(acknowledge(*handle, "MEASure:PEAKsweep 1.500,2.500,3,4,5,6.000,7.000,8.000,9.000,10"),
              RESULT_OK);
    EXPECT_EQ(acknowledge(*handle, "MEASure:ONPEak 1,0.500,2.000,3,4.250,5,6,7,8,9.875"), RESULT_OK);
    EXPECT_GT(query(*handle, "MEASure:FETChdata?").text.size(), 0u);
    // Answer loop, scan, sweep, on-peak (the engine has none; the warm-up
    // is worked out when asked for).
    EXPECT_GE(threadCount(), threadsBefore + 4);

    const Clock::time_point closing = Clock::now();
    handle.reset();
    // The countdowns had nine or more seconds to go: their waits were cut
    // short, not sat out.
    EXPECT_LT(Clock::now() - closing, 5s);
    EXPECT_EQ(settledThreadCount(threadsBefore), threadsBefore);
}

TEST_F(SimulatorCommunicatorTest, ClosingRightAfterOpeningLeavesNoThread) {
#ifndef __linux__
    GTEST_SKIP() << "counts threads through /proc";
#endif
    const size_t threadsBefore = threadCount();
    for (int round = 0; round < 20; ++round) {
        Handle handle = openHandle();
        ASSERT_NE(handle, nullptr);
    }
    EXPECT_EQ(settledThreadCount(threadsBefore), threadsBefore);
}

}  // namespace
}  // namespace tarno::test

// The engine's waits: callers in line take their turns in order, and nothing
// keeps running once the handle is idle.

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <future>
#include <thread>

#include "api/instrument_call.h"
#include "core/communicator.h"
#include "support/error_texts.h"
#include "support/handles.h"
#include "support/scripted_transport.h"

namespace tarno {
namespace {

using namespace std::chrono_literals;
using test::ScriptedTransport;

std::chrono::nanoseconds processCpuTime() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Callers that find the handle busy wait in line and get the turn in the
// order they came, each written only once the one before it was answered.
class HandOverWaits : public ::testing::TestWithParam<bool> {};

TEST_P(HandOverWaits, CallersInLineGetTheTurnInTheOrderTheyCame) {
    ScriptedTransport transport(nullptr, GetParam());
    transport.setReplyTimeout(5s);
    std::vector<std::future<int32_t>> callers;
    for (int i = 0; i < 5; ++i) {
        callers.push_back(std::async(std::launch::async, [&transport, i] {
            NoReturnCommand command("C" + std::to_string(i));
            return execute(transport, command);
        }));
        if (i == 0) {
            ASSERT_TRUE(transport.waitForLines(1));
        }
        std::this_thread::sleep_for(20ms);  // in line before the next comes
    }
    for (size_t answered = 0; answered < 5; ++answered) {
        ASSERT_TRUE(transport.waitForLines(answered + 1));
        EXPECT_EQ(transport.lines().size(), answered + 1);
        transport.feed("OK\r\n");
    }
    for (auto& caller : callers) EXPECT_EQ(caller.get(), RESULT_OK);
    EXPECT_EQ(transport.lines(), (std::vector<std::string>{"C0", "C1", "C2", "C3", "C4"}));
}

// Callers queued behind a command get their own outcomes, whether each reply
// comes at once or after a while.
TEST_P(HandOverWaits, CallersBehindOthersGetTheirOwnReplies) {
    for (const auto replyDelay : {0ms, 40ms}) {
        ScriptedTransport transport(
            [replyDelay](const std::string& line) {
                std::this_thread::sleep_for(replyDelay);
                return std::vector<std::string>{"R" + line + "\r\n"};
            },
            GetParam());
        transport.startReader();
        std::vector<std::future<std::string>> callers;
        for (int i = 0; i < 6; ++i) {
            callers.push_back(std::async(std::launch::async, [&transport, i] {
                char reply[32] = {};
                SingleStringReturnCommand command(std::to_string(i), reply, sizeof reply);
                return execute(transport, command) == RESULT_OK ? std::string(reply) : "failed";
            }));
        }
        for (int i = 0; i < 6; ++i) EXPECT_EQ(callers[i].get(), "R" + std::to_string(i));
    }
    test::takeAllErrors();
}

INSTANTIATE_TEST_SUITE_P(WriterOfTheNextCommand, HandOverWaits, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "TheCallerBefore" : "ItsOwnCaller";
                         });

// Once the last reply is in, nothing runs: an idle handle costs next to
// nothing.
TEST(CommunicatorWaits, AnIdleHandleStopsSpinningAfterItsLastCommand) {
    ScriptedTransport transport([](const std::string&) { return std::vector<std::string>{"OK\r\n"}; });
    transport.startReader();
    for (int i = 0; i < 20; ++i) {
        NoReturnCommand command("MEASure:IDLE");
        ASSERT_EQ(execute(transport, command), RESULT_OK);
    }
    std::this_thread::sleep_for(20ms);
    const auto before = processCpuTime();
    std::this_thread::sleep_for(300ms);
    // One thread still spinning would use the whole 300 ms.
    const auto used = std::chrono::duration_cast<std::chrono::milliseconds>(processCpuTime() - before);
    EXPECT_LT(used.count(), 30) << "ms of CPU time while idle";
}

}  // namespace
}  // namespace tarno

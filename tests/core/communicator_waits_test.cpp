// The engine's hot-path waits: who is told that its command is taken up at
// once, and that nothing keeps spinning once the handle is idle.

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <future>
#include <thread>

#include "api/instrument_call.h"
#include "core/communicator.h"
#include "support/error_texts.h"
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

TEST(CommunicatorWaits, OnlyACommandWithNothingBeforeItIsTakenUpAtOnce) {
    ScriptedTransport transport;
    transport.startReader();
    NoReturnCommand first("FIRST");
    NoReturnCommand second("SECOND");
    NoReturnCommand third("THIRD");
    bool takenAtOnce = false;

    ASSERT_TRUE(transport.enqueue(&first, takenAtOnce));
    EXPECT_TRUE(takenAtOnce);
    ASSERT_TRUE(transport.waitForLines(1));
    // The first is out and waits for its reply.
    ASSERT_TRUE(transport.enqueue(&second, takenAtOnce));
    EXPECT_FALSE(takenAtOnce);
    transport.feed("OK\r\n");
    first.done.wait();
    ASSERT_TRUE(transport.waitForLines(2));
    transport.feed("OK\r\n");
    second.done.wait();
    EXPECT_TRUE(first.succeeded && second.succeeded);

    // Answered and idle again.
    ASSERT_TRUE(transport.enqueue(&third, takenAtOnce));
    EXPECT_TRUE(takenAtOnce);
    transport.feed("OK\r\n");
    third.done.wait();
    EXPECT_TRUE(third.succeeded);
}

// A caller queued behind a command still gets its own outcome once it is
// nudged and then completed, whether its reply comes at once or long after
// the nudged caller stopped spinning.
TEST(CommunicatorWaits, CallersBehindOthersGetTheirOwnReplies) {
    for (const auto replyDelay : {0ms, 40ms}) {
        ScriptedTransport transport([replyDelay](const std::string& line) {
            std::this_thread::sleep_for(replyDelay);
            return std::vector<std::string>{"R" + line + "\r\n"};
        });
        transport.startReader();
        std::vector<std::future<std::string>> callers;
        for (int i = 0; i < 6; ++i) {
            callers.push_back(std::async(std::launch::async, [&transport, i] {
                char reply[32] = {};
                SingleStringReturnCommand command(std::to_string(i), reply, sizeof reply);
                return execute(toHandle(&transport), command) == RESULT_OK ? std::string(reply) : "failed";
            }));
        }
        for (int i = 0; i < 6; ++i) EXPECT_EQ(callers[i].get(), "R" + std::to_string(i));
    }
    test::takeAllErrors();
}

// Once the last reply is in, the command thread and the caller stop
// spinning: an idle handle costs next to nothing.
TEST(CommunicatorWaits, AnIdleHandleStopsSpinningAfterItsLastCommand) {
    ScriptedTransport transport([](const std::string&) { return std::vector<std::string>{"OK\r\n"}; });
    transport.startReader();
    for (int i = 0; i < 20; ++i) {
        NoReturnCommand command("MEASure:IDLE");
        ASSERT_EQ(execute(toHandle(&transport), command), RESULT_OK);
    }
    std::this_thread::sleep_for(20ms);  // well past every spin
    const auto before = processCpuTime();
    std::this_thread::sleep_for(300ms);
    // One thread still spinning would use the whole 300 ms.
    const auto used = std::chrono::duration_cast<std::chrono::milliseconds>(processCpuTime() - before);
    EXPECT_LT(used.count(), 30) << "ms of CPU time while idle";
}

}  // namespace
}  // namespace tarno

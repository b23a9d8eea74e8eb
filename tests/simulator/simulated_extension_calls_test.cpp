// The extension calls on simulated handles: the reply time-out and cancel of
// a command the simulator never answers, and the thread's own failure text.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/error_texts.h"
#include "tarno.h"

namespace tarno::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class SimulatedExtensionCalls : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TARNO_Init(1); }
    void SetUp() override {
        takeAllErrors();
        handle = TARNO_open_sn("TS0001");
        ASSERT_NE(handle, nullptr);
    }
    void TearDown() override {
        TARNO_close_handle(handle);
        takeAllErrors();
    }
    TARNO_HANDLE handle = nullptr;
};

std::string lastFailure() {
    char text[512] = {};
    return TARNO_GetLastFailure(text, sizeof text) == 0 ? std::string(text) : std::string("<none>");
}

// The simulator does not answer MEASure:TCP:OPEN.
TEST_F(SimulatedExtensionCalls, TheReplyTimeoutEndsAnUnansweredCommandAndTheNextGetsItsReply) {
    ASSERT_EQ(TARNO_SetReplyTimeout(handle, 200), 0);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(TARNO_TCP_Open(handle), RESULT_FAILED);
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_EQ(lastFailure(), "");
    int32_t left = -5;
    EXPECT_EQ(TARNO_WarmUp(handle, &left), RESULT_OK);
    EXPECT_EQ(lastFailure(), "<none>");
    EXPECT_EQ(TARNO_SetReplyTimeout(handle, 0), -1);
}

TEST_F(SimulatedExtensionCalls, CancelEndsAnUnansweredCommandAndTheQueuedOnes) {
    auto unanswered = std::async(std::launch::async, [this] {
        const int32_t result = TARNO_TCP_Open(handle);
        return std::make_pair(result, lastFailure());
    });
    std::this_thread::sleep_for(200ms);
    auto queued = std::async(std::launch::async, [this] {
        const int32_t result = TARNO_Idle(handle);
        return std::make_pair(result, lastFailure());
    });
    std::this_thread::sleep_for(200ms);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(TARNO_Cancel(handle), 0);
    const std::pair<int32_t, std::string> cancelled(RESULT_FAILED, "Command cancelled");
    EXPECT_EQ(unanswered.get(), cancelled);
    EXPECT_EQ(queued.get(), cancelled);
    EXPECT_LT(Clock::now() - start, 500ms);
    EXPECT_EQ(takeAllErrors(), std::vector<std::string>(2, "Command cancelled"));
    EXPECT_EQ(TARNO_Idle(handle), RESULT_OK) << "usable after the cancel";
}

}  // namespace
}  // namespace tarno::test

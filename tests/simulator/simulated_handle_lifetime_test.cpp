// The life of simulated handles as an application sees it: closing while
// calls wait on the handle.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "api/instrument_call.h"
#include "support/closing_calls.h"
#include "support/error_texts.h"
#include "tarno.h"

namespace tarno::test {
namespace {

using namespace std::chrono_literals;

class SimulatedHandleLifetime : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TARNO_Init(1); }
    void SetUp() override { takeAllErrors(); }
    void TearDown() override { takeAllErrors(); }
};

// The call in progress ends with its reply time-out; the calls in line are
// released at once with RESULT_FAILED and a text each; a call made while the
// close waits is not queued (RESULT_NOT_QUEUED, no text).
TEST_F(SimulatedHandleLifetime, ClosingReleasesEveryWaitingCallWithItsCodeAndText) {
    TARNO_HANDLE handle = TARNO_open_sn("TS0001");
    ASSERT_NE(handle, nullptr);
    fromHandle(handle)->setReplyTimeout(1500ms);
    const std::vector<HandleCall> inLine = {
        [](TARNO_HANDLE h) { return TARNO_Idle(h); },
        [](TARNO_HANDLE h) {
            FetchDataRecord record;
            return TARNO_FetchData(h, &record);
        },
        [](TARNO_HANDLE h) {
            int32_t left = 0;
            return TARNO_WarmUp(h, &left);
        },
    };
    // The simulated instrument does not answer MEASure:TCP:OPEN.
    const ClosingOutcome outcome = closeWhileCallsWait(handle, TARNO_TCP_Open, inLine);
    EXPECT_EQ(outcome.unanswered, RESULT_FAILED);
    EXPECT_EQ(outcome.inLine, std::vector<int32_t>(inLine.size(), RESULT_FAILED));
    EXPECT_EQ(outcome.duringClose, RESULT_NOT_QUEUED);
    EXPECT_TRUE(outcome.closeStillRunning);
    std::vector<std::string> texts(inLine.size(), std::string(kHandleClosedText));
    texts.push_back("");  // the time-out, last
    EXPECT_EQ(takeAllErrors(), texts);
}

}  // namespace
}  // namespace tarno::test

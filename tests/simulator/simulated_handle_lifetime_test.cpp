// The life of simulated handles as an application sees it: closing while
// calls wait on the handle.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "api/instrument_call.h"
#include "support/closing_calls.h"
#include "support/error_texts.h"
#include "support/handles.h"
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

// The call in progress ends at once, not at its reply time-out; the calls in
// line are released at once with RESULT_FAILED and a text each; a call made
// on the closed handle fails (RESULT_FAILED, no text).
TEST_F(SimulatedHandleLifetime, ClosingReleasesEveryWaitingCallWithItsCodeAndText) {
    TARNO_HANDLE handle = TARNO_open_sn("TS0001");
    ASSERT_NE(handle, nullptr);
    test::communicatorOf(handle)->setReplyTimeout(20s);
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
    expectEveryCallReleased(outcome, inLine.size());
}

}  // namespace
}  // namespace tarno::test

// A process that receives a signal every few milliseconds (a profiler, a
// timer, a runtime's own signals), with or without SA_RESTART: every wait
// keeps its deadline across the interruptions.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include <chrono>

#include "fault_support.h"
#include "support/library_test.h"

namespace tarno::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void onAlarm(int) {}

// SIGALRM every two milliseconds while it lives, handled as flags say.
class SignalStorm {
public:
    explicit SignalStorm(int flags) {
        struct sigaction action {};
        action.sa_handler = onAlarm;
        action.sa_flags = flags;
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, &previous_);
        const itimerval every{{0, 2000}, {0, 2000}};
        setitimer(ITIMER_REAL, &every, nullptr);
    }
    ~SignalStorm() {
        const itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &previous_, nullptr);
    }

private:
    struct sigaction previous_ {};
};

class SignalWaits : public LibraryTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalWaits, OpenAndReplyWaitsKeepTheirDeadlines) {
    LoopbackPeer silent;
    SignalStorm storm(GetParam());
    Clock::time_point start = Clock::now();
    TARNO_HANDLE handle = TARNO_open_socket("127.0.0.1", silent.port());
    ASSERT_NE(handle, nullptr);
    EXPECT_LT(Clock::now() - start, 3s) << "the drain waits a second of quiet";

    ASSERT_EQ(TARNO_SetReplyTimeout(handle, 500), 0);
    start = Clock::now();
    EXPECT_EQ(TARNO_Idle(handle), RESULT_FAILED);
    EXPECT_LT(Clock::now() - start, 3s) << "the reply wait outlived its time-out";
    TARNO_close_handle(handle);
}

INSTANTIATE_TEST_SUITE_P(Handlers, SignalWaits, ::testing::Values(0, SA_RESTART),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? "Interrupting" : "Restarting";
                         });

}  // namespace
}  // namespace tarno::test

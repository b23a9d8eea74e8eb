// The exchange rules over a serial line: a late reply reaches no later call,
// whether it comes between calls or while the next call waits; the reply
// time-out and cancel end a call that gets no answer.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "discovery/device_rescan.h"
#include "support/attached_instrument.h"
#include "support/error_texts.h"
#include "tarno.h"

namespace tarno {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Never answers "held"; IDLE gets its OK just after the late reply to
// "held"; any other key is answered with itself.
std::string answering(const std::string& line) {
    if (line == "SYSTem:CONFig? held") return "";
    if (line == "MEASure:IDLE") return "held-value\r\nOK\r\n";
    return line.substr(line.find(' ') + 1) + "\r\n";
}

class SerialExchange : public ::testing::Test {
protected:
    void SetUp() override {
        device_rescan();
        test::takeAllErrors();
        handle = TARNO_open_sn("TS0005");
        ASSERT_NE(handle, nullptr);
    }
    void TearDown() override {
        TARNO_close_handle(handle);
        test::takeAllErrors();
    }
    std::string config(const char* key) {
        char value[TARNO_TEXT_CAPACITY] = {};
        return TARNO_GetConfig(handle, key, value) == RESULT_OK ? std::string(value)
                                                                : std::string("<failed>");
    }

    test::SysfsFixture sys;
    test::AttachedInstrument instrument{sys, "1-1", "TS0005", "ttyUSB0", answering};
    TARNO_HANDLE handle = nullptr;
};

TEST_F(SerialExchange, ACancelledCallsLateReplyBetweenCallsReachesNoLaterCall) {
    auto held = std::async(std::launch::async, [this] { return config("held"); });
    ASSERT_TRUE(instrument.pty.waitForLines(1));
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(TARNO_Cancel(handle), 0);
    EXPECT_EQ(held.get(), "<failed>");
    EXPECT_LT(Clock::now() - start, 500ms);
    EXPECT_EQ(test::takeAllErrors(), std::vector<std::string>{"Command cancelled"});
    instrument.pty.send("held-value\r\n");
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(config("after"), "after");
}

TEST_F(SerialExchange, ALateReplyWhileTheNextCallWaitsIsDroppedWhenItIsNotThatCallsForm) {
    ASSERT_EQ(TARNO_SetReplyTimeout(handle, 300), 0);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(config("held"), "<failed>");
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_EQ(test::takeAllErrors(), std::vector<std::string>{""});
    EXPECT_EQ(TARNO_Idle(handle), RESULT_OK) << "took the late reply";
    EXPECT_EQ(config("after"), "after");
    EXPECT_TRUE(test::takeAllErrors().empty());
}

}  // namespace
}  // namespace tarno

// The exported frame: failure-text queue, result codes, the shape of one
// instrument call (on TARNO_Idle).

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "api/instrument_call.h"
#include "core/error_queue.h"
#include "support/error_texts.h"
#include "support/scripted_transport.h"
#include "tarno.h"

namespace tarno {
namespace {

using namespace std::chrono_literals;
using test::ScriptedTransport;
using test::takeAllErrors;

TARNO_HANDLE anyHandle() {
    return reinterpret_cast<TARNO_HANDLE>(0x1);
}  // only tested for null

class LibraryEntryTest : public ::testing::Test {
protected:
    void SetUp() override { takeAllErrors(); }
    void TearDown() override { takeAllErrors(); }
};

TEST_F(LibraryEntryTest, GetErrorCopiesWhenTheBufferHoldsTextAndZero) {
    pushError("abcd");
    pushError("next");
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(TARNO_GetError(anyHandle(), buffer, 4), -2);  // size == length: too small, text lost
    EXPECT_EQ(std::string(buffer, 8), std::string(8, 'x'));
    EXPECT_EQ(TARNO_GetError(anyHandle(), buffer, 5), 0);  // length + 1
    EXPECT_STREQ(buffer, "next");
    EXPECT_EQ(TARNO_GetError(anyHandle(), buffer, 8), -1);  // empty queue
    EXPECT_STREQ(buffer, "next");                           // untouched
}

TEST_F(LibraryEntryTest, GetErrorRefusesNullHandleNullBufferAndNegativeSize) {
    pushError("text");
    char buffer[8] = "keep";
    EXPECT_EQ(TARNO_GetError(nullptr, buffer, 8), -1);
    EXPECT_EQ(TARNO_GetError(anyHandle(), buffer, -1), -2);
    pushError("text");
    EXPECT_EQ(TARNO_GetError(anyHandle(), nullptr, 8), -2);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(TARNO_GetError(anyHandle(), buffer, 8), -1);
}

TEST_F(LibraryEntryTest, TextsFromSeveralHandlesComeOutInPushOrder) {
    ScriptedTransport first([](const std::string&) { return std::vector<std::string>{"ERROR 1\r\n"}; });
    ScriptedTransport second([](const std::string&) { return std::vector<std::string>{"no\r\n"}; });
    first.startReader();
    second.startReader();
    EXPECT_EQ(TARNO_Idle(toHandle(&first)), RESULT_REJECTED);
    EXPECT_EQ(TARNO_Idle(toHandle(&second)), RESULT_REJECTED);
    char buffer[128];
    ASSERT_EQ(TARNO_GetError(anyHandle(), buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "MEASure:IDLE command execute failed. Received message is: ERROR 1");
    ASSERT_EQ(TARNO_GetError(anyHandle(), buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "MEASure:IDLE command execute failed. Received message is: no");
}

TEST_F(LibraryEntryTest, IdleSendsItsTextAndAcceptsOk) {
    ScriptedTransport transport([](const std::string&) { return std::vector<std::string>{"OK\r\n"}; });
    transport.startReader();
    EXPECT_EQ(TARNO_Idle(toHandle(&transport)), RESULT_OK);
    EXPECT_EQ(transport.lines(), std::vector<std::string>{"MEASure:IDLE"});
    EXPECT_TRUE(takeAllErrors().empty());
}

TEST_F(LibraryEntryTest, NullHandleSendsNothingAndQueuesNoText) {
    EXPECT_EQ(TARNO_Idle(nullptr), RESULT_FAILED);
    EXPECT_TRUE(takeAllErrors().empty());
    TARNO_close_handle(nullptr);
}

TEST_F(LibraryEntryTest, NoReplyFailsWithAnEmptyText) {
    ScriptedTransport transport;
    transport.setReplyTimeout(150ms);
    transport.startReader();
    EXPECT_EQ(TARNO_Idle(toHandle(&transport)), RESULT_FAILED);
    char buffer[4];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(TARNO_GetError(anyHandle(), buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(LibraryEntryTest, NoReplyTimesOutAfterTwentySeconds) {
    ScriptedTransport transport;
    transport.startReader();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(TARNO_Idle(toHandle(&transport)), RESULT_FAILED);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, 20000ms);
    EXPECT_LT(elapsed, 21000ms);
}

TEST_F(LibraryEntryTest, InitAndReleaseAlwaysReturnZero) {
    EXPECT_EQ(TARNO_Init(0), 0);
    EXPECT_EQ(TARNO_Release(), 0);
}

}  // namespace
}  // namespace tarno

// The exported frame: failure-text queue, result codes, the shape of one
// instrument call (on TARNO_Idle).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "api/instrument_call.h"
#include "core/error_queue.h"
#include "support/error_texts.h"
#include "support/handles.h"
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

// The queue outlives a single test. It is drained on both sides of each one, because a text left
// over would be the first that the next TARNO_GetError returns.
class LibraryEntryTest : public ::testing::Test {
protected:
    void SetUp() override { takeAllErrors(); }
    void TearDown() override { takeAllErrors(); }
};

// "abcd" needs five bytes with its zero. Offered four, the call returns -2 and drops the text, so
// the next call, given five, already gets "next".
TEST_F(LibraryEntryTest, GetErrorCopiesWhenTheBufferHoldsTextAndZero) {
    pushError("abcd");
    pushError("next");
    char buffer[8];
    // The fill makes a partial copy visible: after the refused call all eight bytes must still be
    // x.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(TARNO_GetError(anyHandle(), buffer, 4), -2);  // size == length: too small, text lost
    EXPECT_EQ(std::string(buffer, 8), std::string(8, 'x'));
    EXPECT_EQ(TARNO_GetError(anyHandle(), buffer, 5), 0);  // length + 1
    EXPECT_STREQ(buffer, "next");
    EXPECT_EQ(TARNO_GetError(anyHandle(), buffer, 8), -1);  // empty queue
    EXPECT_STREQ(buffer, "next");                           // untouched
}

// Two texts are pushed and two calls return -2, each using one up, which leaves the queue empty
// for the last call. The null handle's -1 takes nothing: had it done so, the negative size would
// have met an empty queue and returned -1 too.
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

// Neither reply is an acceptance, so both calls are rejected and each queues the fixed prefix
// followed by its reply without the CR LF. The texts are then read through a third handle, oldest
// first.
TEST_F(LibraryEntryTest, TextsFromSeveralHandlesComeOutInPushOrder) {
    ScriptedTransport first([](const std::string&) { return std::vector<std::string>{"ERROR 1\r\n"}; });
    ScriptedTransport second([](const std::string&) { return std::vector<std::string>{"no\r\n"}; });
    first.startReader();
    second.startReader();
    EXPECT_EQ(TARNO_Idle(test::borrowHandle(first)), RESULT_REJECTED);
    EXPECT_EQ(TARNO_Idle(test::borrowHandle(second)), RESULT_REJECTED);
    char buffer[128];
    ASSERT_EQ(TARNO_GetError(anyHandle(), buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "MEASure:IDLE command execute failed. Received message is: ERROR 1");
    ASSERT_EQ(TARNO_GetError(anyHandle(), buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "MEASure:IDLE command execute failed. Received message is: no");
}

// Pushers and takers on several threads at once, takers with buffers of
// different sizes: every text comes out once, whole, to one taker, or is lost
// to one that had no room for it; nothing is written beyond a buffer's size.
TEST_F(LibraryEntryTest, GetErrorFromSeveralThreadsDeliversEachTextOnce) {
    constexpr size_t kPushers = 4;
    constexpr size_t kTextsEach = 250;  // all of them fit the queue's bounds
    // The longest text has 204 characters (n = 57: a tag of 5 and 399 % 200 = 199 letters), so the
    // takers with 512 bytes can hold them all, while those with 8 and 64 must lose the longer
    // ones.
    constexpr int32_t kSizes[] = {8, 64, 512, 512};
    constexpr size_t kCallsEach = 300;
    // The tag makes each text unique, and the letter differs by pusher, so a mix of two texts
    // would match none that was pushed. Lengths vary with n: 30 gives 210 % 200 = 10 letters.
    auto textOf = [](size_t pusher, size_t n) {
        const std::string tag = std::to_string(pusher) + "-" + std::to_string(n) + ":";
        return tag + std::string((n * 7) % 200, static_cast<char>('a' + pusher));
    };
    // What one taker saw. A call that finds the queue empty adds to neither the texts nor the lost
    // count.
    struct Taken {
        std::vector<std::string> texts;
        size_t lost = 0;
        bool overrun = false;
    };
    std::vector<std::future<void>> pushers;
    for (size_t p = 0; p < kPushers; ++p) {
        pushers.push_back(std::async(std::launch::async, [&, p] {
            for (size_t n = 0; n < kTextsEach; ++n) pushError(textOf(p, n));
        }));
    }
    auto take = [](int32_t size, size_t calls) {
        Taken taken;
        // The 16 bytes beyond the size named to the call are a guard zone, which must still hold #
        // afterwards.
        std::vector<char> buffer(static_cast<size_t>(size) + 16);
        for (size_t i = 0; i < calls; ++i) {
            // Filled anew before each call, so that nothing of an earlier text can be read as part
            // of the next.
            std::fill(buffer.begin(), buffer.end(), '#');
            const int32_t result = TARNO_GetError(anyHandle(), buffer.data(), size);
            if (result == 0) taken.texts.emplace_back(buffer.data());
            if (result == -2) ++taken.lost;
            taken.overrun |=
                std::any_of(buffer.begin() + size, buffer.end(), [](char c) { return c != '#'; });
        }
        return taken;
    };
    std::vector<std::future<Taken>> takers;
    // The takers start while the pushers may still be running, so some of their calls can find the
    // queue empty and leave texts behind.
    for (const int32_t size : kSizes)
        takers.push_back(std::async(std::launch::async, take, size, kCallsEach));
    for (auto& pusher : pushers) pusher.get();
    std::vector<Taken> results;
    for (auto& taker : takers) results.push_back(taker.get());
    // All pushers have ended here, so no text can arrive any more. The 1000 calls are enough even
    // if the takers before got nothing.
    results.push_back(take(512, kPushers * kTextsEach));  // what is left

    std::multiset<std::string> delivered;
    size_t lost = 0;
    for (size_t t = 0; t < results.size(); ++t) {
        // The last result comes from the final take, which has no entry in kSizes and used 512
        // bytes.
        const int32_t size = t < std::size(kSizes) ? kSizes[t] : 512;
        EXPECT_FALSE(results[t].overrun) << "taker " << t;
        for (const std::string& text : results[t].texts) {
            // Strictly less, since the closing zero needs a byte of the buffer as well.
            EXPECT_LT(text.size(), static_cast<size_t>(size)) << text;
            delivered.insert(text);
        }
        lost += results[t].lost;
    }
    std::set<std::string> pushed;
    for (size_t p = 0; p < kPushers; ++p) {
        for (size_t n = 0; n < kTextsEach; ++n) pushed.insert(textOf(p, n));
    }
    // A lost text is known only by its count. With the checks below, the sum of 1000 shows that
    // none vanished without a -2 and none came out twice.
    EXPECT_EQ(delivered.size() + lost, pushed.size());
    for (const std::string& text : delivered) {
        EXPECT_EQ(delivered.count(text), 1u) << text;
        EXPECT_EQ(pushed.count(text), 1u) << text;
    }
    // An empty queue is reported before the buffer is looked at: with a text waiting, the null
    // buffer would give -2.
    EXPECT_EQ(TARNO_GetError(anyHandle(), nullptr, 0), -1);
}

TEST_F(LibraryEntryTest, IdleSendsItsTextAndAcceptsOk) {
    ScriptedTransport transport([](const std::string&) { return std::vector<std::string>{"OK\r\n"}; });
    transport.startReader();
    EXPECT_EQ(TARNO_Idle(test::borrowHandle(transport)), RESULT_OK);
    EXPECT_EQ(transport.lines(), std::vector<std::string>{"MEASure:IDLE"});
    EXPECT_TRUE(takeAllErrors().empty());
}

// This failure leaves no text, unlike a timeout, so a caller can't count on finding one after each
// RESULT_FAILED. The close has no result to check; it only has to return.
TEST_F(LibraryEntryTest, NullHandleSendsNothingAndQueuesNoText) {
    EXPECT_EQ(TARNO_Idle(nullptr), RESULT_FAILED);
    EXPECT_TRUE(takeAllErrors().empty());
    TARNO_close_handle(nullptr);
}

// The timeout does queue an entry, though an empty one: TARNO_GetError returns 0 and writes just
// the zero, where an empty queue would give -1 and leave the x in place.
TEST_F(LibraryEntryTest, NoReplyFailsWithAnEmptyText) {
    ScriptedTransport transport;
    transport.setReplyTimeout(150ms);
    transport.startReader();
    EXPECT_EQ(TARNO_Idle(test::borrowHandle(transport)), RESULT_FAILED);
    char buffer[4];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(TARNO_GetError(anyHandle(), buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
}

// No reply timeout is set here, so this one waits out the default in real time. The upper bound
// leaves a second for scheduling.
TEST_F(LibraryEntryTest, NoReplyTimesOutAfterTwentySeconds) {
    ScriptedTransport transport;
    transport.startReader();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(TARNO_Idle(test::borrowHandle(transport)), RESULT_FAILED);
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

// The count of answered lines that a server handing over one line at a time
// waits on: every line that ends counts once, replied to, ignored or dropped
// as too long, and only after its reply can be read.

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "simulator_probe.h"

namespace tarno::test {
namespace {

// What read returns at once, without waiting for output.
std::string pendingBytes(simulator& instrument) {
    std::string bytes;
    char block[1024];
    for (int32_t count; (count = instrument.read(block, sizeof block)) > 0;) {
        bytes.append(block, static_cast<size_t>(count));
    }
    return bytes;
}

std::string tooLong(size_t length) {
    return "SYSTEM:Open" + std::string(length - 11, 'x');
}

struct Case {
    const char* name;
    std::vector<std::string> writes;
    uint64_t lines;             // answered once every write is in
    std::string replies;        // readable by then
    bool onlyTheStart = false;  // of replies, for one with changing fields
};

TEST(SimulatorAnsweredLines, EveryLineThatEndsCountsOnceAfterItsReply) {
    SpeedUp speedUp(100);  // the pause after a fetch
    const std::vector<Case> cases = {
        {"a reply", {"MEASure:IDLE\r\n"}, 1, "OK\r\n"},
        {"an unknown command", {"MEASure:ISDAta?\r\n"}, 1, ""},
        {"an empty line", {"\r\n"}, 1, ""},
        {"cut at a zero byte",
         {std::string("MEASURE:QFIT?\0x\r\n", 17)},
         1,
         "f_center=12500,FWH=0,Q=2100\r\n"},
        {"the longest line", {"SYSTEM:Open" + std::string(1011, 'x') + "\r\n"}, 1, "OK\r\n"},
        {"one byte too long", {tooLong(1023) + "\r\n"}, 1, ""},
        {"two bytes too long", {tooLong(1024) + "\r\n"}, 1, ""},
        {"far too long", {tooLong(5000) + "\r\n"}, 1, ""},
        {"too long, split", {tooLong(700), std::string(700, 'x'), "\r", "\n"}, 1, ""},
        {"split over three writes", {"MEAS", "ure:ID", "LE\r\n"}, 1, "OK\r\n"},
        {"line end split", {"MEASure:TECLaser?\r", "\n"}, 1, "a=20,a=0\r\n"},
        {"two lines at once", {"MEASure:TECLaser?\r\nSYSTem:CONFig? speed\r\n"}, 2, "a=20,a=0\r\n50\r\n"},
        {"no CR LF yet", {"MEASure:IDLE"}, 0, ""},
        {"LF alone", {"MEASure:IDLE\n"}, 0, ""},
        {"CR alone", {"MEASure:IDLE\r"}, 0, ""},
        {"unknown, then a reply", {"SYSTem:STATus?\r\n", "SYSTem:CONFig? span\r\n"}, 2, "20\r\n"},
        {"a fetch and its pause", {"MEASure:FETChdata?\r\n"}, 1, "a=0,a=1,", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simulator instrument;
        for (const std::string& bytes : c.writes)
            instrument.write(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_TRUE(instrument.wait_for_answered_lines(c.lines, 5s));
        const std::string replies = pendingBytes(instrument);
        if (c.onlyTheStart) {
            EXPECT_EQ(replies.rfind(c.replies, 0), 0u) << replies;
            EXPECT_EQ(replies.find("\r\n"), replies.size() - 2) << replies;
        } else {
            EXPECT_EQ(replies, c.replies);
        }
        // No line counts twice, nor does a line still waiting for its CR LF.
        EXPECT_FALSE(instrument.wait_for_answered_lines(c.lines + 1, 100ms));
    }
}

TEST(SimulatorAnsweredLines, AWaiterIsWokenByTheLineItWaitsFor) {
    simulator instrument;
    auto waiter = std::async(std::launch::async, [&] { return instrument.wait_for_answered_lines(2, 60s); });
    std::this_thread::sleep_for(100ms);  // usually long enough for the waiter to block
    instrument.write("MEASure:IDLE\r\n", 14);
    instrument.write("SYSTem:CONFig?", 14);
    instrument.write(" speed\r\n", 8);
    // Without a wake-up it would sleep out the minute.
    ASSERT_EQ(waiter.wait_for(20s), std::future_status::ready);
    EXPECT_TRUE(waiter.get());
    EXPECT_EQ(pendingBytes(instrument), "OK\r\n50\r\n");
}

TEST(SimulatorAnsweredLines, ReleasedReadersStopWaitingForLines) {
    simulator instrument;
    auto waiter = std::async(std::launch::async, [&] { return instrument.wait_for_answered_lines(1, 60s); });
    std::this_thread::sleep_for(100ms);  // usually long enough for the waiter to block
    instrument.release_readers();
    ASSERT_EQ(waiter.wait_for(20s), std::future_status::ready);
    EXPECT_FALSE(waiter.get());
    // Later waits return at once too, and a count already reached still
    // says so.
    EXPECT_FALSE(instrument.wait_for_answered_lines(1, 60s));
    EXPECT_TRUE(instrument.wait_for_answered_lines(0, 60s));
}

}  // namespace
}  // namespace tarno::test

// A COM port under Wine, mapped onto a pseudo-terminal whose other end plays
// a scripted instrument (run_with_com_port.py): "OK" to every line, "SEND n"
// sends n pattern bytes, "HANGUP" ends the line. The cases run in order in
// one process, over the one port.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "support/error_texts.h"
#include "tarno.h"
#include "transport/serial_layer.h"

namespace tarno {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Drives the port_ functions, and handles opened by port name, over one real port line, checking
// result codes, byte counts and timing. Tests send a scripted command with writeLine, then collect
// what comes back through readBytes or a single timed read. A test that opens the port closes it
// again, since a second open of an open port gives -1 and the next test needs the same port. The
// hang-up test stands last because it ends the line that the others depend on.
int32_t writeLine(int32_t port, const std::string& line) {
    const std::string bytes = line + "\r\n";
    return port_write(port, bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Reads in blocks of blockSize until count bytes arrived, a read fails or
// five seconds pass; waits block on the port between reads.
std::string readBytes(int32_t port, size_t count, int32_t blockSize, int32_t& lastResult) {
    // blockSize must not exceed the 512 bytes of block. The count is checked between reads, so the
    // result can be longer than count: with count 1 and blockSize 64, one read may bring 64 bytes.
    std::string received;
    const Clock::time_point deadline = Clock::now() + 5s;
    char block[512];
    lastResult = 0;
    while (received.size() < count && Clock::now() < deadline) {
        // The short wait lets the loop look at the deadline again; a read that times out returns 0
        // and appends nothing.
        lastResult = port_read_within(port, block, blockSize, 200ms);
        // Must come before the append, where a negative result cast to size_t would become a huge
        // length.
        if (lastResult < 0) break;
        received.append(block, static_cast<size_t>(lastResult));
    }
    return received;
}

std::string pattern(size_t count) {
    std::string bytes;
    // The period of 251 does not divide the 512-byte block: byte 512 is 10, not 0, so a lost or
    // repeated block shows up in the comparison.
    for (size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>(i % 251));
    return bytes;
}

TEST(ComPort, ListsNothingAndOpensByNameForAnIdleRoundTrip) {
    char list[256] = {};
    EXPECT_EQ(TARNO_list(list, sizeof list), 0) << "no USB devices under Wine";
    for (const char* name : {"COM5", "\\\\.\\COM5", "com5"}) {
        TARNO_HANDLE handle = TARNO_open_sn(name);
        ASSERT_NE(handle, nullptr) << name;
        EXPECT_EQ(TARNO_Idle(handle), RESULT_OK) << name;
        EXPECT_EQ(TARNO_Idle(handle), RESULT_OK) << name;
        TARNO_close_handle(handle);
    }
    EXPECT_TRUE(test::takeAllErrors().empty());
}

TEST(ComPort, NamesOfPortsThatDoNotExistOrAreNotInPortFormDoNotOpen) {
    for (const char* name : {"COM7", "\\\\.\\COM77", "COM", "COM0", "COM5x", "LPT1", "COM1234"})
        EXPECT_EQ(TARNO_open_sn(name), nullptr) << name;
}

TEST(ComPort, ReadsThreeThousandWaitingBytesInBlocksAndReopensWithItsNumber) {
    const int32_t port = port_open("COM5", 115200, 1);
    ASSERT_GE(port, 0);
    // Nine characters plus CR LF make 11 bytes.
    ASSERT_EQ(writeLine(port, "SEND 3000"), 11);
    int32_t last = 0;
    const std::string received = readBytes(port, 3000, 512, last);
    EXPECT_GE(last, 0);
    ASSERT_EQ(received.size(), 3000u);
    EXPECT_EQ(received, pattern(3000));
    char spare[16];
    EXPECT_EQ(port_read_within(port, spare, sizeof spare, 0ms), 0) << "nothing beyond the 3000 bytes";

    EXPECT_EQ(port_open("COM5", 115200, 1), -1) << "already open";
    EXPECT_EQ(port_close(port), 0);
    EXPECT_EQ(port_close(port), -3);
    // The number belongs to the port and not to the spelling of its name, so the device form gives
    // the same one back.
    EXPECT_EQ(port_open("\\\\.\\COM5", 115200, 1), port);
    EXPECT_EQ(port_close(port), 0);
    EXPECT_EQ(port_open("COM5", 115200, 1), port);
    EXPECT_EQ(port_close(port), 0);
}

TEST(ComPort, AWaitForInputEndsWhenBytesArrive) {
    const int32_t port = port_open("COM5", 115200, 1);
    ASSERT_GE(port, 0);
    char line[8];
    EXPECT_EQ(port_read_within(port, line, sizeof line, 0ms), 0);
    ASSERT_EQ(writeLine(port, "SEND 1"), 8);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(port_read_within(port, line, sizeof line, 10s), 1);
    // Half of the 10 s allowed, so a wait that ran to its end would fail here.
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_EQ(port_close(port), 0);
}

TEST(ComPort, ClosingThePortEndsAWaitInProgress) {
    const int32_t port = port_open("COM5", 115200, 1);
    ASSERT_GE(port, 0);
    char spare[8];
    ASSERT_EQ(port_read_within(port, spare, sizeof spare, 0ms), 0);
    std::promise<void> waiting;
    Clock::duration waited{};
    std::thread waiter([&] {
        // Tells that the thread runs, not that its read has begun; the sleep below covers the gap.
        waiting.set_value();
        const Clock::time_point start = Clock::now();
        char late[8];
        port_read_within(port, late, sizeof late, 20s);
        waited = Clock::now() - start;
    });
    waiting.get_future().wait();
    std::this_thread::sleep_for(200ms);  // let the wait begin
    EXPECT_EQ(port_close(port), 0);
    // The join orders the thread's write to waited before the read of it below.
    waiter.join();
    EXPECT_LT(waited, 10s);
}

TEST(ComPort, WhenTheOtherEndHangsUpReadsAndWritesFail) {
    const int32_t port = port_open("COM5", 115200, 1);
    ASSERT_GE(port, 0);
    ASSERT_EQ(writeLine(port, "HANGUP"), 8);
    int32_t last = 0;
    // Reads that time out with 0 are repeated for up to five seconds, which gives the hang-up time
    // to arrive as a failed read.
    readBytes(port, 1, 64, last);
    EXPECT_EQ(last, -4);
    EXPECT_EQ(writeLine(port, "MEASure:IDLE"), -5);
    EXPECT_EQ(port_close(port), 0);
}

}  // namespace
}  // namespace tarno

// The simulator's byte transport: line framing, reply output and partial
// reads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator_probe.h"

namespace tarno::test {
namespace {

// Drives the simulator at byte level, mostly through SimulatorProbe and in places on a bare
// simulator object, to pin down how written bytes become lines and replies become readable bytes.
// A line ends only at CR followed by LF, however the bytes are split over writes, and its reply
// stays queued until it is read. readAll waits up to five seconds for output and then reads once,
// so it returns what is there at that moment, at most capacity bytes, and an empty string if
// nothing came.
std::string readAll(simulator& instrument, int32_t capacity = 1024) {
    std::string bytes(static_cast<size_t>(capacity), '\0');
    instrument.wait_for_output(5s);
    const int32_t count = instrument.read(bytes.data(), capacity);
    // A negative count has to be caught before the cast: as size_t it would be huge, and substr
    // would return the whole zero-filled buffer.
    return bytes.substr(0, static_cast<size_t>(count < 0 ? 0 : count));
}

TEST(SimulatorTransport, CommandInTwoWritesIsAnsweredWithOkAndLineEnd) {
    SimulatorProbe probe;
    probe.send("MEASure:IDLE");
    probe.send("\r\n");
    EXPECT_EQ(readAll(probe.instrument), "OK\r\n");
    EXPECT_TRUE(probe.unanswered(""));
}

TEST(SimulatorTransport, CommandSplitOverThreeWritesIsAnsweredOnce) {
    SimulatorProbe probe;
    probe.send("MEAS");
    probe.send("ure:ID");
    probe.send("LE\r\n");
    EXPECT_EQ(probe.nextLine(), "OK");
    // Nothing else came: the marker's reply is next.
    EXPECT_EQ(probe.ask(kMarkerCommand), std::string(kMarkerReply));
    EXPECT_TRUE(probe.nothingPending());
}

// The CR has to be remembered from one write to the next, or the LF arriving alone would not
// complete the line.
TEST(SimulatorTransport, LineEndSplitBetweenWritesStillEndsTheLine) {
    SimulatorProbe probe;
    probe.send("MEASure:TECLaser?\r");
    probe.send("\n");
    EXPECT_EQ(probe.nextLine(), "a=20,a=0");
}

TEST(SimulatorTransport, TwoLinesInOneWriteAreAnsweredInOrder) {
    SimulatorProbe probe;
    probe.send("MEASURE:QFIT?\r\nMEASure:TECLaser?\r\n");
    // One read may return only the first reply, so the loop collects until both are in: 27 + 2
    // bytes for the first and 8 + 2 for the second make 39.
    std::string bytes;
    while (bytes.size() < 39 && probe.instrument.wait_for_output(5s)) bytes += readAll(probe.instrument);
    EXPECT_EQ(bytes, "f_center=12500,FWH=0,Q=2100\r\na=20,a=0\r\n");
}

TEST(SimulatorTransport, CrOrLfAloneDoesNotEndALine) {
    // If the lone byte ended a line, the first part would be answered on its
    // own; instead both parts make one line that contains "SYSTEM:Open".
    for (const char* lone : {"\n", "\r"}) {
        SCOPED_TRACE(lone[0] == '\n' ? "LF" : "CR");
        SimulatorProbe probe;
        probe.send(std::string("MEASURE:QFIT?") + lone);
        probe.send("SYSTEM:Open\r\n");
        // Had the lone byte ended a line, the reply to "MEASURE:QFIT?" would have been read here
        // first instead of "OK".
        EXPECT_EQ(probe.nextLine(), "OK");
        EXPECT_TRUE(probe.unanswered(""));
    }
}

TEST(SimulatorTransport, ReadWithSmallCapacityLeavesTheRestQueued) {
    SimulatorProbe probe;
    probe.send("MEASure:IDLE\r\n");
    // The capacity of 2 splits the four-byte reply "OK\r\n" in the middle, and the next read must
    // start exactly where this one stopped.
    EXPECT_EQ(readAll(probe.instrument, 2), "OK");
    EXPECT_EQ(readAll(probe.instrument, 1024), "\r\n");
}

TEST(SimulatorTransport, ReadWithNothingPendingReturnsZero) {
    simulator instrument;
    char buffer[1024];
    EXPECT_EQ(instrument.read(buffer, sizeof buffer), 0);
    EXPECT_FALSE(instrument.wait_for_output(1ms));
    EXPECT_EQ(instrument.read(buffer, sizeof buffer), 0);
    // A null buffer and a zero capacity are both accepted and give 0, not a negative result.
    EXPECT_EQ(instrument.read(nullptr, 16), 0);
    EXPECT_EQ(instrument.read(buffer, 0), 0);
}

TEST(SimulatorTransport, WriteReturnsItsLength) {
    simulator instrument;
    // These four bytes form no complete line, yet the write reports them all as taken.
    EXPECT_EQ(instrument.write("MEAS", 4), 4);
    EXPECT_EQ(instrument.write("", 0), 0);
    EXPECT_EQ(instrument.write(nullptr, 0), 0);
}

TEST(SimulatorTransport, ReleasedReadersStopWaiting) {
    simulator instrument;
    // The release comes before the wait, so it must be remembered; a mere wake-up of threads
    // already waiting would be lost.
    instrument.release_readers();
    // Would otherwise wait the full minute.
    EXPECT_FALSE(instrument.wait_for_output(60s));
}

TEST(SimulatorTransport, LineIsCutAtAnEmbeddedZeroByte) {
    SimulatorProbe probe;
    // The length is given because a string built from the literal alone would stop at the zero
    // byte. It is 13 for the command, 1 for the zero, 8 for "trailing" and 2 for the line end.
    probe.send(std::string("MEASURE:QFIT?\0trailing\r\n", 24));
    EXPECT_EQ(probe.nextLine(), std::string(kMarkerReply));
}

TEST(SimulatorTransport, LongestLineFitsAndLongerLinesAreDroppedWithoutStopping) {
    SimulatorProbe probe;
    // The command has 11 characters, so the padding brings the line to 1022, or 1024 bytes with CR
    // and LF.
    const std::string longest = "SYSTEM:Open" + std::string(1022 - 11, 'x');
    EXPECT_EQ(probe.ask(longest), "OK");
    // 1023 is the first length over the limit; 5000 lies far beyond it.
    for (size_t length : {size_t{1023}, size_t{1024}, size_t{5000}}) {
        SCOPED_TRACE(length);
        EXPECT_TRUE(probe.unanswered("SYSTEM:Open" + std::string(length - 11, 'x')));
        // The thread is still answering, lines are framed as before.
        EXPECT_EQ(probe.ask("MEASure:IDLE"), "OK");
    }
}

TEST(SimulatorTransport, UnrecognisedLineProducesNoBytes) {
    SimulatorProbe probe;
    probe.send("MEASure:ISDAta?\r\n");
    // Silence can only be shown for a limited time, here 100 ms.
    EXPECT_FALSE(probe.instrument.wait_for_output(100ms));
    EXPECT_TRUE(probe.unanswered("SYSTem:STATus?"));
}

}  // namespace
}  // namespace tarno::test

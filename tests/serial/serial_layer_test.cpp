// The serial layer on pseudo-terminals behind fixture sysfs trees.

#include "transport/serial_layer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "discovery/device_rescan.h"
#include "support/attached_instrument.h"
#include "support/device_table_copy.h"

namespace tarno {
namespace {

using namespace std::chrono_literals;
using test::AttachedInstrument;
using test::SysfsFixture;

// Whether another program could take the port now.
bool lockableByAnotherProgram(const std::string& path) {
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal, and O_NONBLOCK
    // keeps the open from waiting for a carrier.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // A flock lock belongs to the open file description, so this second open conflicts with the
    // serial layer's lock even within one process. Closing fd gives up a lock won here, so asking
    // leaves the port as it was.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
}

// What is waiting on the port, without waiting for more.
int32_t readWaiting(int32_t port, char* buffer, int32_t capacity) {
    // The zero wait makes the call return at once, with 0 when nothing has arrived.
    return port_read_within(port, buffer, capacity, 0ms);
}

// Reads until count bytes came or a deadline passed.
std::string readBytes(int32_t port, size_t count) {
    // The result can be shorter than count, after an error or the deadline, or longer, as a block
    // is appended whole. Comparing it with the expected text shows either case.
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    char block[1024];
    while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
        // Waits at most 50 ms a time, so the deadline is checked even on a silent line. A read of
        // 0 bytes appends nothing and the loop goes on.
        const int32_t read = port_read_within(port, block, sizeof block, 50ms);
        if (read < 0) break;
        bytes.append(block, static_cast<size_t>(read));
    }
    return bytes;
}

class SerialLayerTest : public ::testing::Test {
protected:
    // Answers nothing; the tests talk to the line directly.
    SerialLayerTest()
        : instrument(sys, "1-1", "TS0007", "ttyUSB0", [](const std::string&) { return std::string(); }) {
        // Puts the instrument in the device table, so that a test's first open by serial number
        // needs no rescan.
        device_rescan();
    }
    ~SerialLayerTest() override {
        if (port >= 0) port_close(port);
    }

    SysfsFixture sys;
    AttachedInstrument instrument;
    // The port the destructor closes; -1 means none. A test that closes its port, or loses it to a
    // rescan, sets this back to -1.
    int32_t port = -1;
};

TEST_F(SerialLayerTest, OpensBySerialOrPortNameTheSamePortOnlyOnce) {
    port = port_open("TS0007", 115200, 1);
    ASSERT_GE(port, 0);
    // -1 means that the device was found but could not be opened; a text that matches no device
    // gives -2.
    EXPECT_EQ(port_open("TS0007", 115200, 1), -1);
    EXPECT_EQ(port_open(instrument.portName.c_str(), 115200, 1), -1);
    EXPECT_FALSE(lockableByAnotherProgram(instrument.pty.slavePath()));

    EXPECT_EQ(port_close(port), 0);
    // The entry is still in the table but no longer open, hence -3 and not the -1 of an unknown
    // number.
    EXPECT_EQ(port_close(port), -3);
    EXPECT_TRUE(lockableByAnotherProgram(instrument.pty.slavePath()));
    const int32_t again = port_open(instrument.portName.c_str(), 115200, 1);
    // As the number is the same, the destructor closes the reopened port through the port member.
    EXPECT_EQ(again, port);
}

TEST_F(SerialLayerTest, APortHeldByAnotherProgramCannotBeOpened) {
    const int fd = ::open(instrument.pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(port_open("TS0007", 115200, 1), -1);
    ::close(fd);
    // Closing fd ended the other lock, so the same open now succeeds.
    port = port_open("TS0007", 115200, 1);
    EXPECT_GE(port, 0);
}

TEST_F(SerialLayerTest, UnknownTextsAreRefusedAfterExactlyOneRescan) {
    struct Case {
        const char* text;
        uint64_t rescans;
    };
    // "ts0007" differs from the attached serial number only in case, so matching is
    // case-sensitive. Null and the empty text are refused before any rescan.
    const Case cases[] = {{nullptr, 0}, {"", 0}, {"TS0008", 1}, {"ts0007", 1}, {"/dev/ttyUSB0", 1}};
    for (const Case& c : cases) {
        const uint64_t before = rescan_count();
        EXPECT_EQ(port_open(c.text, 115200, 1), -2) << (c.text ? c.text : "null");
        EXPECT_EQ(rescan_count() - before, c.rescans) << (c.text ? c.text : "null");
    }
}

TEST_F(SerialLayerTest, UnknownAndClosedPortsAnswerWithTheirCodes) {
    char buffer[16];
    // Neither number belongs to a table entry. Purge reports this as -2, where the other calls
    // give -1.
    for (int32_t unknown : {-1, 1 << 30}) {
        EXPECT_EQ(readWaiting(unknown, buffer, sizeof buffer), -1);
        EXPECT_EQ(port_write(unknown, "x", 1), -1);
        EXPECT_EQ(port_purge(unknown, 3), -2);
        EXPECT_EQ(port_close(unknown), -1);
    }
    const std::vector<device_entry> table = test::deviceTableCopy();
    ASSERT_FALSE(table.empty());
    // A known port that no test code has opened here: read, write and close answer -3, while a
    // purge has nothing to do and gives 0.
    const int32_t closed = table.front().port_number;
    EXPECT_EQ(readWaiting(closed, buffer, sizeof buffer), -3);
    EXPECT_EQ(port_write(closed, "x", 1), -3);
    EXPECT_EQ(port_purge(closed, 3), 0);
    EXPECT_EQ(port_close(closed), -3);
}

TEST_F(SerialLayerTest, ReadsOnlyWhatIsWaitingAndAtMostTheCapacity) {
    port = port_open("TS0007", 115200, 1);
    ASSERT_GE(port, 0);
    char block[1024];
    EXPECT_EQ(readWaiting(port, block, sizeof block), 0);

    std::string sent(3000, '\0');
    // The pattern repeats every 26 bytes, which does not divide 1024: the second block starts with
    // 'K', not 'A'. Blocks lost, repeated or swapped would show in the final comparison.
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('A' + i % 26);
    instrument.pty.send(sent);
    std::this_thread::sleep_for(200ms);  // let all of it arrive
    std::string received;
    // 3000 bytes in blocks of at most 1024: 1024 + 1024 + 952, then nothing left.
    for (int32_t expected : {1024, 1024, 952, 0}) {
        const int32_t read = readWaiting(port, block, sizeof block);
        EXPECT_EQ(read, expected);
        if (read > 0) received.append(block, static_cast<size_t>(read));
    }
    EXPECT_EQ(received, sent);
}

TEST_F(SerialLayerTest, WritesAllBytesAndPurgesInput) {
    port = port_open("TS0007", 115200, 1);
    ASSERT_GE(port, 0);
    EXPECT_EQ(port_write(port, "0123456789", 10), 10);
    // The two writes reach the instrument as one line, which lines() gives without its line end.
    EXPECT_EQ(port_write(port, "\r\n", 2), 2);
    ASSERT_TRUE(instrument.pty.waitForLines(1));
    EXPECT_EQ(instrument.pty.lines().front(), "0123456789");

    instrument.pty.send("stale bytes");
    // The bytes must have arrived before the purge, or they would turn up in the read after it.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(port_purge(port, 1), 0);
    char block[64];
    EXPECT_EQ(readWaiting(port, block, sizeof block), 0);
    instrument.pty.send("fresh");
    // The purge drops only what was waiting; later bytes come through.
    EXPECT_EQ(readBytes(port, 5), "fresh");
}

TEST_F(SerialLayerTest, OpenSetsARaw8N1LineAtTheBaudRateWhateverItWasBefore) {
    // Leave the line cooked, with parity, two stop bits, XOFF and 9600 baud.
    const int fd = ::open(instrument.pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Opened before port_open, which locks the port, and without a lock of its own. Terminal
    // settings belong to the terminal and not to a descriptor, so fd can set them now and read
    // back what port_open made of them.
    ASSERT_GE(fd, 0);
    termios line{};
    ASSERT_EQ(::tcgetattr(fd, &line), 0);
    line.c_lflag |= ICANON | ECHO | ISIG;
    line.c_iflag |= IXOFF | IXON | ICRNL;
    line.c_oflag |= OPOST;
    line.c_cflag |= PARENB | CSTOPB;
    ::cfsetispeed(&line, B9600);
    ::cfsetospeed(&line, B9600);
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &line), 0);

    port = port_open("TS0007", 115200, 1);
    ASSERT_GE(port, 0);
    ASSERT_EQ(::tcgetattr(fd, &line), 0);
    ::close(fd);
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(line.c_iflag & (IXOFF | IXON | ICRNL), 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    EXPECT_EQ(::cfgetospeed(&line), static_cast<speed_t>(B115200));

    // Control characters that a cooked line would act on arrive as they are.
    const std::string bytes("\x03\x11\x13\r\n\x7f\x00\xff", 8);
    // The length 8 is given above because the text holds a zero byte. On a cooked line ISIG would
    // act on \x03, IXON would swallow \x11 and \x13, and ICRNL would turn \r into \n.
    instrument.pty.send(bytes);
    EXPECT_EQ(readBytes(port, bytes.size()), bytes);
}

// Flow control and parity checks left on the line by an earlier program are
// cleared: the line opens as a freshly loaded driver has it.
TEST_F(SerialLayerTest, OpenClearsFlowControlLeftByAnEarlierProgram) {
    const struct {
        const char* name;
        // A pointer to member, so that one loop can set and check flags in both c_cflag and
        // c_iflag.
        tcflag_t termios::*field;
        tcflag_t flag;
    } cases[] = {
        {"hardware flow control", &termios::c_cflag, CRTSCTS},
        {"XON/XOFF output control", &termios::c_iflag, IXON},
        {"XON/XOFF input control", &termios::c_iflag, IXOFF},
        {"restart on any byte", &termios::c_iflag, IXANY},
        {"input parity check", &termios::c_iflag, INPCK},
        {"mark or space parity", &termios::c_cflag, CMSPAR},
        {"upper to lower case", &termios::c_iflag, IUCLC},
    };
    const int fd = ::open(instrument.pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        termios line{};
        ASSERT_EQ(::tcgetattr(fd, &line), 0);
        line.*c.field |= c.flag;
        ASSERT_EQ(::tcsetattr(fd, TCSANOW, &line), 0);
        // tcsetattr succeeds when it could make any of the changes, so the flag is read back.
        // Otherwise the check after the open could pass without the flag ever having been set.
        ASSERT_EQ(::tcgetattr(fd, &line), 0);
        ASSERT_NE(line.*c.field & c.flag, 0u) << "the terminal does not keep the flag";

        port = port_open("TS0007", 115200, 1);
        ASSERT_GE(port, 0);
        ASSERT_EQ(::tcgetattr(fd, &line), 0);
        EXPECT_EQ(line.*c.field & c.flag, 0u);
        EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
        EXPECT_EQ(::cfgetospeed(&line), static_cast<speed_t>(B115200));
        EXPECT_EQ(port_close(port), 0);
        // Keeps the destructor from closing the port again if an assertion ends the next round
        // before its open.
        port = -1;
    }
    ::close(fd);
}

// 12345 is not one of the termios speeds. The failed open must also let go of the port, or the
// second open would be refused.
TEST_F(SerialLayerTest, AnUnsupportedBaudRateFailsTheOpen) {
    EXPECT_EQ(port_open("TS0007", 12345, 1), -1);
    port = port_open("TS0007", 115200, 1);
    EXPECT_GE(port, 0);
}

TEST_F(SerialLayerTest, APortThatHungUpFailsToReadAndWrite) {
    port = port_open("TS0007", 115200, 1);
    ASSERT_GE(port, 0);
    instrument.pty.hangUp();
    char block[64];
    // The port is still in the table and open, so reading and writing fail with the codes for the
    // line itself, and closing still succeeds.
    EXPECT_EQ(readWaiting(port, block, sizeof block), -4);
    EXPECT_EQ(port_write(port, "x", 1), -5);
    EXPECT_EQ(port_close(port), 0);
    port = -1;
}

TEST_F(SerialLayerTest, ARescanThatNoLongerFindsTheDeviceReleasesItsOpenPort) {
    port = port_open("TS0007", 115200, 1);
    ASSERT_GE(port, 0);
    sys.removeUsbDevice("1-1");
    device_rescan();
    char block[64];
    // Unlike after a hang-up, the entry itself is gone: each call answers as for a number that
    // never existed, and the lock is released without a port_close.
    EXPECT_EQ(readWaiting(port, block, sizeof block), -1);
    EXPECT_EQ(port_write(port, "x", 1), -1);
    EXPECT_EQ(port_purge(port, 3), -2);
    EXPECT_EQ(port_close(port), -1);
    EXPECT_TRUE(lockableByAnotherProgram(instrument.pty.slavePath()));
    port = -1;
}

TEST_F(SerialLayerTest, AWriteTheLineDoesNotTakeGivesUpAfterFiveSeconds) {
    port = port_open("TS0007", 115200, 1);
    ASSERT_GE(port, 0);
    instrument.pty.pauseReading(true);
    // 4 << 20 is 4194304 bytes, far more than a pseudo-terminal buffers, so the write must stall
    // once the other side stops reading.
    const std::string flood(4 << 20, 'x');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port_write(port, flood.data(), static_cast<int32_t>(flood.size())), -4);
    // The bound is 100 ms short of five seconds to leave room for timing differences.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 4900ms);
    EXPECT_EQ(port_close(port), 0);
    port = -1;
}

}  // namespace
}  // namespace tarno

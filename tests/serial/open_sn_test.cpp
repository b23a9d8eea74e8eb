// Serial handles through the C interface: TARNO_open_sn, the engine over the
// serial layer, and what happens when the device goes away.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "api/instrument_call.h"
#include "discovery/device_rescan.h"
#include "support/attached_instrument.h"
#include "support/error_texts.h"
#include "support/handles.h"
#include "tarno.h"
#include "transport/uart_communicator.h"

namespace tarno {
namespace {

using namespace std::chrono_literals;
using test::AttachedInstrument;
using test::SysfsFixture;
using test::takeAllErrors;

// Only for a handle opened on a serial port. The static_cast checks nothing, so a handle with
// another kind of communicator would give undefined behaviour.
int32_t portOf(TARNO_HANDLE handle) {
    return static_cast<uart_communicator*>(test::communicatorOf(handle))->portNumber();
}

// One instrument, TS0007, attached before each test and already in the device table when the test
// body starts. Error texts are emptied before and after, so a test sees only its own.
class OpenSerialTest : public ::testing::Test {
protected:
    OpenSerialTest() : instrument(sys, "1-1", "TS0007") {
        // The device table outlives a test, so it has to be brought in line with this fixture's
        // tree first.
        device_rescan();
        takeAllErrors();
    }
    ~OpenSerialTest() override { takeAllErrors(); }

    // Stays declared before instrument, whose constructor uses it. Members are built in this order
    // and destroyed in reverse.
    SysfsFixture sys;
    AttachedInstrument instrument;
};

TEST_F(OpenSerialTest, SerialNumberAndPortNameOpenTheSamePortOnceAndItKeepsItsNumber) {
    TARNO_HANDLE first = TARNO_open_sn("TS0007");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TARNO_Idle(first), RESULT_OK);
    // Exactly one line: opening the handle sent nothing of its own.
    EXPECT_EQ(instrument.pty.lines(), std::vector<std::string>{"MEASure:IDLE"});
    const int32_t port = portOf(first);

    // Both names lead to the port that first holds, so both opens are refused, and the refusals
    // must not disturb first.
    EXPECT_EQ(TARNO_open_sn("TS0007"), nullptr);
    EXPECT_EQ(TARNO_open_sn(instrument.portName.c_str()), nullptr);
    EXPECT_EQ(TARNO_Idle(first), RESULT_OK);
    TARNO_close_handle(first);

    TARNO_HANDLE second = TARNO_open_sn(instrument.portName.c_str());
    ASSERT_NE(second, nullptr);
    // The same number after a close and an open under the other name shows that both resolve to
    // one table entry.
    EXPECT_EQ(portOf(second), port);
    EXPECT_EQ(TARNO_Idle(second), RESULT_OK);
    TARNO_close_handle(second);
    EXPECT_TRUE(takeAllErrors().empty());
}

TEST_F(OpenSerialTest, OpenDiscardsWhatWasWaitingOnTheLine) {
    instrument.pty.send("stale\r\n");
    // Gives the bytes time to arrive before the open. If they came after it, they would not be
    // discarded.
    std::this_thread::sleep_for(100ms);
    TARNO_HANDLE handle = TARNO_open_sn("TS0007");
    ASSERT_NE(handle, nullptr);
    // Had "stale" survived, it would be taken as this command's reply.
    EXPECT_EQ(TARNO_Idle(handle), RESULT_OK);
    TARNO_close_handle(handle);
}

// A text that could name a device costs one rescan before it is given up. Null and the empty
// string are refused without one, so the count stays at before + 1.
TEST_F(OpenSerialTest, AnUnknownSerialNumberRunsOneRescanAndGivesNull) {
    const uint64_t before = rescan_count();
    EXPECT_EQ(TARNO_open_sn("TS9999"), nullptr);
    EXPECT_EQ(rescan_count(), before + 1);
    EXPECT_EQ(TARNO_open_sn(nullptr), nullptr);
    EXPECT_EQ(TARNO_open_sn(""), nullptr);
    EXPECT_EQ(rescan_count(), before + 1);
    EXPECT_TRUE(takeAllErrors().empty());
}

TEST_F(OpenSerialTest, AnInstrumentFoundByALaterRescanOpens) {
    // Attached after the fixture's rescan, so the table does not know it yet and the open has to
    // run the one rescan counted below.
    AttachedInstrument late(sys, "1-2", "TS0008", "ttyUSB1");
    const uint64_t before = rescan_count();
    TARNO_HANDLE handle = TARNO_open_sn("TS0008");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(rescan_count(), before + 1);
    EXPECT_EQ(TARNO_Idle(handle), RESULT_OK);
    EXPECT_EQ(late.pty.lines().size(), 1u);
    EXPECT_TRUE(instrument.pty.lines().empty());
    TARNO_close_handle(handle);
}

// Both texts contain "pid" and "vid", the marks of a Windows instance id: "rapid-video-01" has
// them inside its words. They must still be taken whole as serial numbers.
TEST(OpenSerialOddSerial, ASerialNumberLookingLikeAnInstanceIdIsListedAndOpens) {
    for (const char* serial : {"rapid-video-01", "pid_vid_0002"}) {
        SysfsFixture sys;
        AttachedInstrument instrument(sys, "1-1", serial);
        char list[512] = {};
        ASSERT_EQ(TARNO_list(list, sizeof list), 1) << serial;
        EXPECT_EQ(std::string(list),
                  std::string(serial) + ",abcd&ef12&TARNO analyser&Mervalin&" + instrument.portName + "&COM");
        TARNO_HANDLE handle = TARNO_open_sn(serial);
        ASSERT_NE(handle, nullptr) << serial;
        EXPECT_EQ(TARNO_Idle(handle), RESULT_OK) << serial;
        EXPECT_EQ(instrument.pty.lines(), std::vector<std::string>{"MEASure:IDLE"}) << serial;
        TARNO_close_handle(handle);
    }
}

// The serial number "ab" is not used as a name. The port name stands in its place, and so appears
// twice in the list entry.
TEST(OpenSerialShortSerial, IsListedAndOpenedUnderItsPortNameAndKeepsItsNumber) {
    SysfsFixture sys;
    AttachedInstrument instrument(sys, "1-1", "ab");
    device_rescan();
    char list[512] = {};
    ASSERT_EQ(TARNO_list(list, sizeof list), 1);
    EXPECT_EQ(std::string(list),
              instrument.portName + ",abcd&ef12&TARNO analyser&Mervalin&" + instrument.portName + "&COM");

    TARNO_HANDLE handle = TARNO_open_sn(instrument.portName.c_str());
    ASSERT_NE(handle, nullptr);
    const int32_t port = portOf(handle);
    EXPECT_EQ(TARNO_Idle(handle), RESULT_OK);
    // Listing while the handle is open must neither renumber its port nor break it.
    ASSERT_EQ(TARNO_list(list, sizeof list), 1);
    EXPECT_EQ(portOf(handle), port);
    EXPECT_EQ(TARNO_Idle(handle), RESULT_OK);
    TARNO_close_handle(handle);
}

// Only the sysfs entry goes; the pseudo-terminal itself is not hung up. The failure therefore
// comes from the port number having left the table.
TEST_F(OpenSerialTest, AfterTheDeviceIsGoneCommandsFailWithTheUnknownPortCode) {
    TARNO_HANDLE handle = TARNO_open_sn("TS0007");
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(TARNO_Idle(handle), RESULT_OK);
    sys.removeUsbDevice("1-1");
    device_rescan();
    EXPECT_EQ(TARNO_Idle(handle), RESULT_FAILED);
    EXPECT_EQ(takeAllErrors(), std::vector<std::string>{"Communication error. Error code: -1"});
    TARNO_close_handle(handle);
}

// Accepts every write, so that a command waits for its reply, which here can
// only come from the reader.
class WriteAcceptingUart : public uart_communicator {
public:
    // Shuts down while this class still exists. Once the base destructor runs, virtual calls no
    // longer reach the override below.
    ~WriteAcceptingUart() override { shutDown(); }
    int32_t write(const char*, int32_t length, Clock::time_point) override { return length; }
};

// Since write reports success even for a port that is gone, the code -1 in the failure text can
// only have come from the reader.
TEST_F(OpenSerialTest, AfterTheDeviceIsGoneTheReaderEndsWithTheUnknownPortCode) {
    WriteAcceptingUart uart;
    ASSERT_TRUE(uart.open("TS0007"));
    uart.setReplyTimeout(300ms);
    uart.startReader();
    sys.removeUsbDevice("1-1");
    device_rescan();

    NoReturnCommand command("MEASure:IDLE");
    EXPECT_EQ(execute(uart, command), RESULT_FAILED);
    EXPECT_EQ(command.failureText, "Communication error. Error code: -1");
}

// Here no rescan takes the port out of the table, so its number stays known and the read itself
// fails: -4 instead of -1.
TEST_F(OpenSerialTest, WhenTheLineHangsUpTheReaderEndsWithTheReadFailureCode) {
    WriteAcceptingUart uart;
    ASSERT_TRUE(uart.open("TS0007"));
    uart.setReplyTimeout(300ms);
    uart.startReader();
    instrument.pty.hangUp();

    NoReturnCommand command("MEASure:IDLE");
    EXPECT_EQ(execute(uart, command), RESULT_FAILED);
    EXPECT_EQ(command.failureText, "Communication error. Error code: -4");
}

}  // namespace
}  // namespace tarno

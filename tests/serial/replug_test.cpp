// Opening by serial number or port name after instruments were unplugged and
// plugged in again, with no TARNO_list in between: Linux names ttys in order
// of arrival, so a cached port name may belong to another instrument by now.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/device_rescan.h"
#include "support/attached_instrument.h"
#include "support/error_texts.h"
#include "tarno.h"

namespace tarno {
namespace {

using test::AttachedInstrument;
using test::SysfsFixture;

const std::vector<std::string> kOneIdle = {"MEASure:IDLE"};

// Opens by text, sends one command and closes: true when it reached the
// instrument behind pty and no other.
bool idleReaches(const char* text, AttachedInstrument& wanted, AttachedInstrument& other) {
    const size_t otherLines = other.pty.lines().size();
    TARNO_HANDLE handle = TARNO_open_sn(text);
    if (handle == nullptr) return false;
    const int32_t result = TARNO_Idle(handle);
    TARNO_close_handle(handle);
    return result == RESULT_OK && wanted.pty.lines() == kOneIdle && other.pty.lines().size() == otherLines;
}

class ReplugTest : public ::testing::Test {
protected:
    ReplugTest() : a(sys, "1-1", "TSA001", "ttyACM0"), b(sys, "1-2", "TSB002", "ttyACM1") {
        char list[1024] = {};
        EXPECT_EQ(TARNO_list(list, sizeof list), 2);
        test::takeAllErrors();
    }
    ~ReplugTest() override { test::takeAllErrors(); }

    SysfsFixture sys;
    AttachedInstrument a;
    AttachedInstrument b;
};

TEST_F(ReplugTest, OpeningAListedInstrumentWhoseTtyIsUnchangedRunsNoRescan) {
    const uint64_t before = rescan_count();
    EXPECT_TRUE(idleReaches("TSA001", a, b));
    EXPECT_EQ(rescan_count(), before);
}

TEST_F(ReplugTest, InstrumentsThatSwappedTtysAreEachReachedByTheirSerialNumber) {
    a.unplug(sys);
    b.unplug(sys);
    b.plugIn(sys, "ttyACM0");
    a.plugIn(sys, "ttyACM1");

    const uint64_t before = rescan_count();
    EXPECT_TRUE(idleReaches("TSA001", a, b));
    EXPECT_EQ(rescan_count(), before + 1);
    EXPECT_TRUE(idleReaches("TSB002", b, a));
    EXPECT_EQ(rescan_count(), before + 1);
}

TEST_F(ReplugTest, AnInstrumentBackOnAnotherTtyOpensByItsSerialNumberTheFirstTime) {
    a.unplug(sys);
    a.plugIn(sys, "ttyACM2");
    const uint64_t before = rescan_count();
    EXPECT_TRUE(idleReaches("TSA001", a, b));
    EXPECT_EQ(rescan_count(), before + 1);
}

TEST_F(ReplugTest, AnInstrumentUnpluggedWhileOpenOpensAgainOnceTheDeadHandleIsClosed) {
    TARNO_HANDLE dead = TARNO_open_sn("TSA001");
    ASSERT_NE(dead, nullptr);
    ASSERT_EQ(TARNO_Idle(dead), RESULT_OK);
    a.pty.hangUp();
    a.unplug(sys);
    // The instrument comes back as a new line on the next free tty.
    AttachedInstrument back(sys, "1-1", "TSA001", "ttyACM2");
    EXPECT_EQ(TARNO_Idle(dead), RESULT_FAILED);
    TARNO_close_handle(dead);

    EXPECT_TRUE(idleReaches("TSA001", back, b));
    TARNO_HANDLE byPort = TARNO_open_sn(back.portName.c_str());
    ASSERT_NE(byPort, nullptr);
    EXPECT_EQ(TARNO_Idle(byPort), RESULT_OK);
    TARNO_close_handle(byPort);
    EXPECT_EQ(back.pty.lines().size(), 2u);
    EXPECT_TRUE(b.pty.lines().empty());
}

TEST_F(ReplugTest, ATtyTakenOverByAnInstrumentWithoutSerialNumberIsNotOpenedAsTheOldOne) {
    a.unplug(sys);
    AttachedInstrument anonymous(sys, "1-3", "", "ttyACM0");
    // The old entry's tty now belongs to another device, and the instrument
    // itself is gone: nothing opens under its serial number.
    EXPECT_EQ(TARNO_open_sn("TSA001"), nullptr);
    EXPECT_TRUE(anonymous.pty.lines().empty());
}

}  // namespace
}  // namespace tarno

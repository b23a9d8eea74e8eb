// Ports that discovery does not list, opened by their device node path.

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "api/instrument_call.h"
#include "discovery/device_rescan.h"
#include "support/error_texts.h"
#include "support/handles.h"
#include "support/pty_pair.h"
#include "support/sysfs_fixture.h"
#include "tarno.h"
#include "transport/uart_communicator.h"

namespace tarno {
namespace {

using test::PtyInstrument;
using test::SysfsFixture;
using test::takeAllErrors;

int32_t portOf(TARNO_HANDLE handle) {
    return static_cast<uart_communicator*>(test::communicatorOf(handle))->portNumber();
}

TEST(OpenByName, APseudoTerminalNoRescanListsOpensKeepsItsNumberAndSurvivesRescans) {
    SysfsFixture sys;  // no USB device, no tty
    PtyInstrument pty;
    char list[256] = {};
    ASSERT_EQ(TARNO_list(list, sizeof list), 0);

    TARNO_HANDLE first = TARNO_open_sn(pty.slavePath().c_str());
    ASSERT_NE(first, nullptr);
    const int32_t port = portOf(first);
    EXPECT_EQ(TARNO_Idle(first), RESULT_OK);
    EXPECT_EQ(TARNO_open_sn(pty.slavePath().c_str()), nullptr) << "held by the first handle";
    // A rescan neither lists the port nor takes it away.
    EXPECT_EQ(TARNO_list(list, sizeof list), 0);
    EXPECT_EQ(TARNO_Idle(first), RESULT_OK);
    TARNO_close_handle(first);

    const uint64_t before = rescan_count();
    TARNO_HANDLE second = TARNO_open_sn(pty.slavePath().c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(rescan_count(), before) << "a known port that still exists needs no rescan";
    EXPECT_EQ(portOf(second), port);
    EXPECT_EQ(TARNO_Idle(second), RESULT_OK);
    TARNO_close_handle(second);
    EXPECT_EQ(pty.lines(), (std::vector<std::string>{"MEASure:IDLE", "MEASure:IDLE", "MEASure:IDLE"}));
    EXPECT_TRUE(takeAllErrors().empty());
}

TEST(OpenByName, APseudoTerminalThatHasGoneNoLongerOpens) {
    SysfsFixture sys;
    auto pty = std::make_unique<PtyInstrument>();
    const std::string path = pty->slavePath();
    TARNO_HANDLE handle = TARNO_open_sn(path.c_str());
    ASSERT_NE(handle, nullptr);
    TARNO_close_handle(handle);
    pty.reset();
    // Tests running beside this one may be given the same number at once.
    if (access(path.c_str(), F_OK) == 0) GTEST_SKIP() << path << " was taken again by another process";
    TARNO_HANDLE reopened = TARNO_open_sn(path.c_str());
    EXPECT_EQ(reopened, nullptr);
    if (reopened != nullptr) TARNO_close_handle(reopened);
}

// /dev/pts/ptmx is a character device too, but opening it (as root) would
// make a new pseudo-terminal master, not reach a port.
TEST(OpenByName, TextsOutsideThePortFormOrNamingNoTerminalAreRefused) {
    SysfsFixture sys;
    PtyInstrument pty;
    const std::string outside = "/dev/pts/../pts/" + pty.slavePath().substr(pty.slavePath().rfind('/') + 1);
    for (const std::string& text :
         {std::string("/dev/null"), std::string("/dev/tty"), std::string("/dev/ttyNONE7"),
          std::string("/dev/pts/"), std::string("/etc/hostname"), outside, std::string("COM5"),
          std::string("pts/0"), std::string("/dev/pts/ptmx"), pty.slavePath() + "/"}) {
        EXPECT_EQ(TARNO_open_sn(text.c_str()), nullptr) << text;
    }
    EXPECT_TRUE(pty.lines().empty());
}

}  // namespace
}  // namespace tarno

// Switching to simulation mode with a handle open on a real instrument.
// Simulation mode lasts for the whole process, so this test lives in an
// executable of its own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_texts.h"
#include "support/loopback_peer.h"
#include "tarno.h"

namespace tarno::test {
namespace {

// TARNO_Release cleans up only what TARNO_Init(0) started. A handle keeps the
// transport it was opened with: TARNO_Release closes no handle, and
// simulation mode, once on, gives simulated handles to later opens only,
// whatever TARNO_Init and TARNO_Release follow.
TEST(ModeSwitch, AHandleKeepsItsTransportAcrossReleaseAndSimulationMode) {
    PeerScript script;
    script.respond = LoopbackPeer::answerEvery("OK\r\n");
    LoopbackPeer peer(script);
    takeAllErrors();

    // A release with no TARNO_Init(0) before it leaves alone the
    // application's own start of the network stack, here the peer's: on
    // Windows, cleaning that up would reset the peer's listening socket.
    EXPECT_EQ(TARNO_Release(), 0);
    EXPECT_EQ(TARNO_Init(0), 0);
    EXPECT_EQ(TARNO_Init(0), 0);
    TARNO_HANDLE real = TARNO_open_socket("127.0.0.1", peer.port());
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(TARNO_Release(), 0);
    EXPECT_EQ(TARNO_Idle(real), RESULT_OK);

    EXPECT_EQ(TARNO_Init(1), 0);
    EXPECT_EQ(TARNO_Idle(real), RESULT_OK);
    EXPECT_EQ(TARNO_SetTCPTimeout(real, 0), 0);  // still a TCP handle

    // Opens now give simulated instruments, even with the peer's address.
    TARNO_HANDLE simulated = TARNO_open_socket("127.0.0.1", peer.port());
    ASSERT_NE(simulated, nullptr);
    EXPECT_EQ(TARNO_SetTCPTimeout(simulated, 0), -1);
    QfitRecord fit = {};
    EXPECT_EQ(TARNO_QFIT(simulated, &fit), RESULT_OK);
    EXPECT_EQ(fit.Q, 2100.0f);

    EXPECT_EQ(TARNO_Init(0), 0);
    EXPECT_EQ(TARNO_Release(), 0);
    EXPECT_EQ(TARNO_Release(), 0);
    EXPECT_EQ(TARNO_Idle(real), RESULT_OK);
    TARNO_close_handle(simulated);
    TARNO_HANDLE later = TARNO_open_sn("no such instrument");
    EXPECT_NE(later, nullptr);
    TARNO_close_handle(later);
    TARNO_close_handle(real);

    EXPECT_TRUE(peer.waitForConnectionsEnded(1));
    EXPECT_EQ(peer.connectionsAccepted(), 1u);
    EXPECT_EQ(peer.lines(), std::vector<std::string>(3, "MEASure:IDLE"));
    EXPECT_TRUE(takeAllErrors().empty());
}

}  // namespace
}  // namespace tarno::test

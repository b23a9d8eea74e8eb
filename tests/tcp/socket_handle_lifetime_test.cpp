// The life of TCP handles as an application sees it: closing while calls
// wait on the handle.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "api/instrument_call.h"
#include "support/closing_calls.h"
#include "support/error_texts.h"
#include "support/handles.h"
#include "support/library_test.h"
#include "support/loopback_peer.h"
#include "tarno.h"

namespace tarno::test {
namespace {

using namespace std::chrono_literals;

using SocketHandleLifetime = LibraryTest;

// As for a simulated handle: the close shuts the connection down under the
// call in progress, which ends at once.
TEST_F(SocketHandleLifetime, ClosingReleasesEveryWaitingCallWithItsCodeAndText) {
    PeerScript script;
    script.respond = [](const std::string& line) { return line == "MEASure:TCP:OPEN" ? "" : "OK\r\n"; };
    LoopbackPeer peer(script);
    TARNO_HANDLE handle = TARNO_open_socket("127.0.0.1", peer.port());
    ASSERT_NE(handle, nullptr);
    test::communicatorOf(handle)->setReplyTimeout(20s);
    const std::vector<HandleCall> inLine(3, [](TARNO_HANDLE h) { return TARNO_Idle(h); });
    const ClosingOutcome outcome = closeWhileCallsWait(handle, TARNO_TCP_Open, inLine);
    expectEveryCallReleased(outcome, inLine.size());
    EXPECT_EQ(peer.lines(), std::vector<std::string>{"MEASure:TCP:OPEN"});
    EXPECT_TRUE(peer.waitForConnectionsEnded(1));
}

}  // namespace
}  // namespace tarno::test

// Faults that must stay bounded: an instrument that floods lines, one that
// stops reading, one that never goes quiet at open.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/reply_framer.h"
#include "fault_support.h"
#include "support/library_test.h"
#include "support/process_usage.h"
#include "transport/socket_communicator.h"

namespace tarno::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using BoundedFaultTest = LibraryTest;

// A command too long for the socket buffers, to a peer that is not reading:
// it fails with Winsock's "timed out" as its one failure text. How long it
// took.
Clock::duration timeAWriteTooLongForTheSocket(TARNO_HANDLE handle) {
    const std::string key(size_t{20} << 20, 'k');
    char value[TARNO_TEXT_CAPACITY] = {};
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(TARNO_GetConfig(handle, key.c_str(), value), RESULT_FAILED);
    const Clock::duration elapsed = Clock::now() - start;
    EXPECT_EQ(takeAllErrors(), std::vector<std::string>{"-10060"});
    return elapsed;
}

// 32 MiB of complete lines after the first command, then its "OK": the first
// command takes the first line, the rest is dropped as it comes (while idle
// too), so memory does not follow the flood, and the next command takes its
// own reply.
TEST_F(BoundedFaultTest, AFloodOfLinesBetweenCallsIsDropped) {
    constexpr size_t kFloodBytes = size_t{32} << 20;
    PeerScript script;
    script.respond = LoopbackPeer::answerEvery("OK\r\n");
    script.floodBytes = kFloodBytes;
    script.floodLines = true;
    LoopbackPeer peer(script);
    SocketHandle open(peer, 2s);
    ASSERT_NE(open.handle, nullptr);
    const size_t peakBefore = processUsage().peakResidentBytes;

    EXPECT_EQ(TARNO_Idle(open.handle), RESULT_REJECTED);  // a flood line
    std::this_thread::sleep_for(2s);                      // the rest arrives while idle
    EXPECT_EQ(TARNO_Idle(open.handle), RESULT_OK);
    if (!underAddressSanitizer()) {  // its quarantine keeps freed blocks resident
        // Far below the flood itself (with ThreadSanitizer's shadow beside
        // each byte).
        const size_t allowed = (size_t{16} << 20) * (underThreadSanitizer() ? 5 : 1);
        EXPECT_LT(processUsage().peakResidentBytes - peakBefore, allowed);
    }
    takeAllErrors();
}

// A peer that reads nothing for a while: a command too long for the socket
// buffers fails once the reply time-out has passed, with Winsock's "timed
// out", and the next command goes through once the peer reads again.
TEST_F(BoundedFaultTest, AWriteThePeerDoesNotTakeEndsAtTheReplyTimeout) {
    PeerScript script;
    script.respond = LoopbackPeer::answerEvery("OK\r\n");
    script.readDelay = 3s;
    LoopbackPeer peer(script);
    SocketHandle open(peer, 500ms);
    ASSERT_NE(open.handle, nullptr);

    const Clock::duration elapsed = timeAWriteTooLongForTheSocket(open.handle);
    EXPECT_GE(elapsed, 500ms);
    EXPECT_LT(elapsed, 2500ms);  // well before the peer reads again

    test::communicatorOf(open.handle)->setReplyTimeout(10s);
    EXPECT_EQ(TARNO_Idle(open.handle), RESULT_OK);
    EXPECT_TRUE(takeAllErrors().empty());
}

// TARNO_SetTCPTimeout sets the send time-out too: the same write gives up
// once that has passed, long before the reply time-out.
TEST_F(BoundedFaultTest, AWriteThePeerDoesNotTakeEndsAtTheTcpTimeout) {
    PeerScript script;
    script.respond = LoopbackPeer::answerEvery("OK\r\n");
    script.readDelay = 4s;
    LoopbackPeer peer(script);
    SocketHandle open(peer, 20s);
    ASSERT_NE(open.handle, nullptr);
    ASSERT_EQ(TARNO_SetTCPTimeout(open.handle, 500), 0);

    const Clock::duration elapsed = timeAWriteTooLongForTheSocket(open.handle);
    EXPECT_GE(elapsed, 500ms);
    EXPECT_LT(elapsed, 3500ms);  // before the peer reads again, far before the reply time-out
}

// The drain at open waits for a second of quiet, but no longer than
// kDrainLimit in all: a peer that keeps talking still gets its handle.
TEST_F(BoundedFaultTest, AnInstrumentThatNeverGoesQuietStillOpens) {
    PeerScript script;
    script.respond = LoopbackPeer::answerEvery("OK\r\n");
    script.greeting = "status: ready\r\n";
    script.greetingEvery = 500ms;
    LoopbackPeer peer(script);
    const Clock::time_point start = Clock::now();
    SocketHandle open(peer, 5s);
    const auto elapsed = Clock::now() - start;
    ASSERT_NE(open.handle, nullptr);
    EXPECT_GE(elapsed, kDrainLimit);
    EXPECT_LT(elapsed, kDrainLimit + 1s);
    // The peer stops talking once it hears from us; the rest of a greeting
    // that came after the drain may be taken before an answer.
    int answered = 0;
    for (int i = 0; i < 3; ++i) answered += TARNO_Idle(open.handle) == RESULT_OK ? 1 : 0;
    EXPECT_GE(answered, 1);
    takeAllErrors();
}

}  // namespace
}  // namespace tarno::test

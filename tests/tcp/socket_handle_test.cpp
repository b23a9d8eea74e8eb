// Instrument handles over TCP against a real loopback peer.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/instrument_call.h"
#include "support/error_texts.h"
#include "support/handles.h"
#include "support/library_test.h"
#include "support/loopback_peer.h"
#include "support/process_usage.h"
#include "support/scripted_transport.h"
#include "tarno.h"
#include "transport/socket_communicator.h"

namespace tarno {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::LoopbackPeer;
using test::PeerScript;
using test::ProcessUsage;
using test::takeAllErrors;

// Closes the handle when the test ends.
struct OpenHandle {
    explicit OpenHandle(const LoopbackPeer& peer, std::chrono::milliseconds replyTimeout = 2s)
        : handle(TARNO_open_socket("127.0.0.1", peer.port())) {
        if (handle != nullptr) test::communicatorOf(handle)->setReplyTimeout(replyTimeout);
    }
    ~OpenHandle() { TARNO_close_handle(handle); }
    OpenHandle(const OpenHandle&) = delete;
    OpenHandle& operator=(const OpenHandle&) = delete;

    TARNO_HANDLE handle;
};

// Every line gets the same reply, which must bring its own line ending.
PeerScript answering(std::string reply) {
    PeerScript script;
    script.respond = LoopbackPeer::answerEvery(std::move(reply));
    return script;
}

using SocketHandleTest = test::LibraryTest;

TEST_F(SocketHandleTest, IdleAnsweredOkSendsOneLineAndSucceeds) {
    LoopbackPeer peer(answering("OK\r\n"));
    // Declared after peer, so destroyed before it: the handle is closed while the peer still
    // exists. The other tests keep this order too.
    OpenHandle open(peer);
    ASSERT_NE(open.handle, nullptr);
    EXPECT_EQ(TARNO_Idle(open.handle), RESULT_OK);
    EXPECT_EQ(peer.received(), "MEASure:IDLE\r\n");
    EXPECT_TRUE(takeAllErrors().empty());
}

TEST_F(SocketHandleTest, IdleAnsweredErrorIsRejectedWithTheReplyInItsText) {
    LoopbackPeer peer(answering("ERROR\r\n"));
    OpenHandle open(peer);
    ASSERT_NE(open.handle, nullptr);
    EXPECT_EQ(TARNO_Idle(open.handle), RESULT_REJECTED);
    char text[128];
    ASSERT_EQ(TARNO_GetError(open.handle, text, sizeof text), 0);
    // The text quotes the reply without its line ending.
    EXPECT_STREQ(text, "MEASure:IDLE command execute failed. Received message is: ERROR");
}

// What the instrument says on connecting (a full line and a partial one,
// longer than one 8-byte drain read) must not become a reply.
class GreetingTest : public SocketHandleTest, public ::testing::WithParamInterface<int> {};

TEST_P(GreetingTest, GreetingWithinTheFirstSecondIsDrained) {
    PeerScript script = answering("OK\r\n");
    // The partial line has no line ending, so if it stayed in the buffer it would be joined to the
    // next reply, as "prompt> OK".
    script.greeting = "TARNO analyser ready\r\nprompt> ";
    script.greetingDelay = std::chrono::milliseconds(GetParam());
    LoopbackPeer peer(script);
    const Clock::time_point start = Clock::now();
    OpenHandle open(peer);
    ASSERT_NE(open.handle, nullptr);
    // The drain ends only after a second of quiet.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(GetParam()) + 1000ms);
    // Two commands are sent because a leftover line could be taken for the first reply and push
    // the real "OK" on to the second command.
    EXPECT_EQ(TARNO_Idle(open.handle), RESULT_OK);
    EXPECT_EQ(TARNO_Idle(open.handle), RESULT_OK);
    EXPECT_TRUE(takeAllErrors().empty());
}

// At 600 ms the greeting falls inside the first quiet second and starts the wait again, so opening
// takes at least 1600 ms.
INSTANTIATE_TEST_SUITE_P(DelayMs, GreetingTest, ::testing::Values(0, 600));

// An instrument still sending when the open's 3 s are up: the line it was in
// the middle of is dropped whole, its rest (which comes once the first
// command is written) is not that command's reply.
TEST_F(SocketHandleTest, ALineTheOpenCutsShortIsNoReply) {
    PeerScript script = answering("50\r\n");
    script.greeting = "ERROR sent a byte at a time";  // 27 bytes over 2.7 s
    script.greetingDrip = 100ms;
    script.greetingRest = ", and the rest later\r\n";
    script.greetingRestDelay = 900ms;
    LoopbackPeer peer(script);
    OpenHandle open(peer, 10s);
    ASSERT_NE(open.handle, nullptr);
    // A configuration value takes any text: the rest would pass as one.
    char value[TARNO_TEXT_CAPACITY] = "";
    EXPECT_EQ(TARNO_GetConfig(open.handle, "speed", value), RESULT_OK);
    EXPECT_STREQ(value, "50");
    EXPECT_TRUE(takeAllErrors().empty());
}

TEST_F(SocketHandleTest, PeerClosingFailsTheCommandInFlightAndEveryLaterOne) {
    PeerScript script;
    script.closeAfterLines = 1;
    LoopbackPeer peer(script);
    OpenHandle open(peer, 500ms);
    ASSERT_NE(open.handle, nullptr);
    EXPECT_EQ(TARNO_Idle(open.handle), RESULT_FAILED);
    EXPECT_EQ(takeAllErrors(), std::vector<std::string>{"Communication error. Error code: -1"});

    // Later commands fail at once, unwritten, saying the connection was closed.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(TARNO_Idle(open.handle), RESULT_FAILED);
        EXPECT_EQ(takeAllErrors(), std::vector<std::string>{std::string(kConnectionClosedText) + "-1"});
    }
    EXPECT_EQ(peer.lines(), std::vector<std::string>{"MEASure:IDLE"});
}

// The TCP time-out bounds the call: a silent peer fails it after that long
// (not the reply time-out), as a reply time-out does, and the handle stays
// usable.
TEST_F(SocketHandleTest, TheTcpTimeoutEndsACallThatGetsNoReply) {
    LoopbackPeer silent;
    OpenHandle open(silent, 10s);
    ASSERT_NE(open.handle, nullptr);
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(TARNO_SetTCPTimeout(open.handle, 500), 0);
    EXPECT_EQ(TARNO_Idle(open.handle), RESULT_FAILED);
    EXPECT_GE(Clock::now() - start, 500ms);
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_EQ(takeAllErrors(), std::vector<std::string>{""});
    EXPECT_EQ(silent.lines(), std::vector<std::string>{"MEASure:IDLE"});
}

TEST_F(SocketHandleTest, TimeoutBackToZeroKeepsTheReaderWaiting) {
    PeerScript script = answering("OK\r\n");
    script.greeting = "hello\r\n";
    LoopbackPeer peer(script);
    OpenHandle open(peer);
    ASSERT_NE(open.handle, nullptr);
    ASSERT_EQ(TARNO_SetTCPTimeout(open.handle, 300), 0);
    ASSERT_EQ(TARNO_SetTCPTimeout(open.handle, 0), 0);
    // Had the 300 ms stayed in force, the reader would have timed out during this pause and the
    // command below would fail.
    std::this_thread::sleep_for(700ms);  // longer than the time-out that was briefly set
    EXPECT_EQ(TARNO_Idle(open.handle), RESULT_OK);
}

TEST_F(SocketHandleTest, SetTcpTimeoutRefusesWhatIsNotATcpHandle) {
    EXPECT_EQ(TARNO_SetTCPTimeout(nullptr, 500), -1);
    test::ScriptedTransport serialLike;
    EXPECT_EQ(TARNO_SetTCPTimeout(test::borrowHandle(serialLike), 500), -1);
    LoopbackPeer peer(answering("OK\r\n"));
    OpenHandle open(peer);
    ASSERT_NE(open.handle, nullptr);
    EXPECT_EQ(TARNO_SetTCPTimeout(open.handle, -5), -1);
    EXPECT_EQ(TARNO_SetTCPTimeout(open.handle, 2000), 0);
    EXPECT_EQ(TARNO_Idle(open.handle), RESULT_OK);
}

// Open TCP handles have no thread of their own: the library-wide idle
// watcher, started with the first handle, serves them all.
TEST_F(SocketHandleTest, OpenHandlesHaveNoThreadOfTheirOwn) {
    constexpr size_t kHandles = 16;
    std::vector<std::unique_ptr<LoopbackPeer>> peers;
    for (size_t i = 0; i < kHandles; ++i)
        peers.push_back(std::make_unique<LoopbackPeer>(answering("OK\r\n")));
    // Opening and closing one handle starts the library-wide watcher before the threads are
    // counted; otherwise it would look like a thread added by the 16 handles.
    TARNO_close_handle(TARNO_open_socket("127.0.0.1", peers[0]->port()));
    ASSERT_TRUE(peers[0]->waitForConnectionsEnded(1));
    const size_t threadsBefore = test::processUsage().threads;

    std::vector<TARNO_HANDLE> handles(kHandles, nullptr);
    std::vector<std::thread> opening;
    for (size_t i = 0; i < kHandles; ++i) {
        // Opening waits for a second of quiet, so 16 in turn would take over 16 seconds. Each
        // thread writes only its own element of the presized vector, which needs no lock; i is
        // captured by value because the loop changes it.
        opening.emplace_back([&, i] { handles[i] = TARNO_open_socket("127.0.0.1", peers[i]->port()); });
    }
    for (std::thread& thread : opening) thread.join();
    // The opening threads are joined; the system may list them a moment longer.
    ProcessUsage target = test::processUsage();
    // Only the thread count is set back to the earlier figure; the other figures stay as just
    // measured.
    target.threads = threadsBefore;
    const ProcessUsage open = test::settledProcessUsage(target);
    EXPECT_EQ(open.threads, threadsBefore);
    for (TARNO_HANDLE handle : handles) {
        EXPECT_EQ(TARNO_Idle(handle), RESULT_OK);
        TARNO_close_handle(handle);
    }
}

TEST_F(SocketHandleTest, CallersOnSeveralThreadsEachGetTheirOwnReply) {
    LoopbackPeer peer(answering("OK\r\n"));
    OpenHandle open(peer);
    ASSERT_NE(open.handle, nullptr);
    // Declared after open, so the futures go first. Those from std::async wait for their call in
    // the destructor, so no call is still using the handle when it is closed.
    std::vector<std::future<int32_t>> results;
    for (int i = 0; i < 3; ++i) {
        results.push_back(std::async(std::launch::async, [&] { return TARNO_Idle(open.handle); }));
    }
    for (auto& result : results) EXPECT_EQ(result.get(), RESULT_OK);
    // Three whole lines show that commands from different threads were not mixed on the
    // connection.
    EXPECT_EQ(peer.received(), "MEASure:IDLE\r\nMEASure:IDLE\r\nMEASure:IDLE\r\n");
}

TEST_F(SocketHandleTest, ClosingReleasesTheWaitingReaderAndEndsTheConnection) {
    LoopbackPeer silent;
    TARNO_HANDLE handle = TARNO_open_socket("127.0.0.1", silent.port());
    ASSERT_NE(handle, nullptr);
    // Closing on another thread lets the test report a close that is still waiting for the reader
    // after 10 s.
    auto closing = std::async(std::launch::async, [handle] { TARNO_close_handle(handle); });
    ASSERT_EQ(closing.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(silent.waitForConnectionsEnded(1));
}

// Write takes an absolute deadline, so each call needs a fresh one.
Clock::time_point soon() {
    return Clock::now() + 1s;
}

TEST(SocketCommunicator, WithoutAConnectionReadAndWriteGiveNoSocket) {
    socket_communicator unconnected;
    char block[8];
    EXPECT_EQ(unconnected.write("x", 1, soon()), -10086);
    EXPECT_EQ(unconnected.read(block, sizeof block, 10ms), -10086);
    // Setting a time-out succeeds even without a connection.
    EXPECT_EQ(unconnected.setTimeout(500), 0);

    LoopbackPeer peer;
    socket_communicator closed;
    ASSERT_TRUE(closed.connect("127.0.0.1", peer.port()));
    EXPECT_EQ(closed.write("x\r\n", 3, soon()), 0);
    closed.close();
    // A second close must be harmless.
    closed.close();
    EXPECT_EQ(closed.write("y\r\n", 3, soon()), -10086);
    EXPECT_EQ(closed.read(block, sizeof block, 10ms), -10086);
    EXPECT_TRUE(peer.waitForConnectionsEnded(1));
    EXPECT_EQ(peer.received(), "x\r\n");
}

// A peer that takes one line and then stops reading, until released.
class StalledPeer {
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;

public:
    // script() captures this and runs while peer is being built; the mutex, condition and flag it
    // refers to are declared earlier and so already exist.
    StalledPeer() : peer(script()) {}
    // This body runs before any member is destroyed, so a responder still waiting is let go before
    // peer is stopped.
    ~StalledPeer() { release(); }
    void release() {
        {
            // Setting the flag under the mutex keeps the waiter from missing the change between
            // testing it and going to sleep.
            std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

    LoopbackPeer peer;  // last: stopped before the rest goes

private:
    PeerScript script() {
        PeerScript stalling;
        stalling.respond = [this](const std::string&) {
            std::unique_lock<std::mutex> lock(mutex_);
            // Once released, the wait returns at once, so later lines do not stall.
            changed_.wait(lock, [this] { return released_; });
            return std::string();
        };
        return stalling;
    }
};

// A send blocked on a peer that does not read fails once close() shuts the
// socket down: with the closed transport's value, not as if the peer had
// reset the connection.
TEST(SocketCommunicator, ASendCutShortByCloseGivesNoSocket) {
    StalledPeer stalled;
    socket_communicator communicator;
    ASSERT_TRUE(communicator.connect("127.0.0.1", stalled.peer.port()));
    ASSERT_EQ(communicator.write("x\r\n", 3, soon()), 0);
    // The peer must be held in its responder before the bulk is sent, or it might still be
    // reading.
    ASSERT_TRUE(stalled.peer.waitForLines(1));

    // 64 << 20 is 67,108,864 bytes, meant to exceed what the socket buffers on both sides take, so
    // that the write blocks.
    const std::string bulk(64 << 20, 'y');
    auto sending = std::async(std::launch::async, [&] {
        // The 60 s deadline lies well beyond the waits below, so it cannot be what ends the write.
        return communicator.write(bulk.data(), static_cast<int32_t>(bulk.size()),
                                  std::chrono::steady_clock::now() + 60s);
    });
    ASSERT_EQ(sending.wait_for(300ms), std::future_status::timeout) << "the peer took every byte";
    communicator.close();
    ASSERT_EQ(sending.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(sending.get(), -10086);
}

TEST(SocketCommunicator, ConnectFailureLeavesItWithoutASocket) {
    socket_communicator communicator;
    EXPECT_FALSE(communicator.connect("no-such-host.invalid", 80));
    EXPECT_FALSE(communicator.connect(nullptr, 80));
    // After failed connects it behaves like one never connected.
    EXPECT_EQ(communicator.write("x", 1, soon()), -10086);
}

}  // namespace
}  // namespace tarno

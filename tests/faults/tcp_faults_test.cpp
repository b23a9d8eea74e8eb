// Fault injection over real TCP: a loopback peer misbehaves while several
// threads call on one handle at once. Every call must end with its
// documented result and failure text, nothing may hang, and the handle must
// still close.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/communicator.h"
#include "fault_support.h"
#include "support/library_test.h"
#include "support/process_usage.h"

namespace tarno::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr size_t kCallers = 8;
const std::string kSuffix = " command execute failed. Received message is: ";
const std::string kConfigWord = "SYSTem:CONFig? ";

using TcpFaultTest = LibraryTest;

// Once the connection is gone a command fails at once: without being
// written, saying so, or on its write (reset); a caller still in line may
// have used up its time-out behind the others.
bool isLostConnectionText(const std::string& text) {
    return text.rfind(kConnectionClosedText, 0) == 0 || text == "-10054" || text == kNoTurnText;
}

// Expects exactly one text to be the reader's own, and every other one to be
// that of a command sent after the connection was gone.
void expectOneReaderTextAndLostConnections(const std::vector<std::string>& texts,
                                           const std::string& readerText, size_t count) {
    ASSERT_EQ(texts.size(), count);
    size_t readerTexts = 0;
    for (const std::string& text : texts) {
        if (text == readerText) {
            ++readerTexts;
        } else {
            EXPECT_TRUE(isLostConnectionText(text)) << text;
        }
    }
    EXPECT_EQ(readerTexts, 1u);
}

// Answers the first line "OK" and the second with second (closing after it
// as the script says); nothing reaches it after that.
PeerScript okThen(std::string second) {
    PeerScript script;
    script.respond = [second, lines = 0](const std::string&) mutable {
        return ++lines == 1 ? std::string("OK\r\n") : second;
    };
    script.closeAfterLines = 2;
    return script;
}

TEST_F(TcpFaultTest, ThePeerClosingInTheMiddleOfALineEndsTheReaderWithMinusOne) {
    LoopbackPeer peer(okThen("PAR"));  // part of a line, then the close
    SocketHandle open(peer, 300ms);
    ASSERT_NE(open.handle, nullptr);
    const std::vector<int32_t> results = onThreads(kCallers, [&](size_t) { return TARNO_Idle(open.handle); });
    EXPECT_EQ(countOf(results, RESULT_OK), 1u);
    EXPECT_EQ(countOf(results, RESULT_FAILED), kCallers - 1);
    expectOneReaderTextAndLostConnections(takeAllErrors(), "Communication error. Error code: -1",
                                          kCallers - 1);
    EXPECT_EQ(peer.lines().size(), 2u);
}

TEST_F(TcpFaultTest, ThePeerResettingTheConnectionEndsTheReaderWithConnectionReset) {
    PeerScript script = okThen("");
    script.resetOnClose = true;
    LoopbackPeer peer(script);
    SocketHandle open(peer, 300ms);
    ASSERT_NE(open.handle, nullptr);
    const std::vector<int32_t> results = onThreads(kCallers, [&](size_t) { return TARNO_Idle(open.handle); });
    EXPECT_EQ(countOf(results, RESULT_OK), 1u);
    EXPECT_EQ(countOf(results, RESULT_FAILED), kCallers - 1);
    expectOneReaderTextAndLostConnections(takeAllErrors(), "Communication error. Error code: -10054",
                                          kCallers - 1);
}

// A reply of zero bytes, high bytes, control bytes and a lone CR around the
// word it answers, so that a caller can tell its own.
std::string garbageAround(const std::string& word) {
    return std::string("\0\xff\x01", 3) + word + std::string("\0\r", 2);
}

PeerScript answeringGarbage() {
    PeerScript script;
    script.respond = [](const std::string& line) {
        const std::string word = line.rfind(kConfigWord, 0) == 0 ? line.substr(kConfigWord.size()) : "idle";
        return garbageAround(word) + "\r\n";
    };
    return script;
}

TEST_F(TcpFaultTest, GarbageWithZeroBytesIsDeliveredOrRefusedAsItStands) {
    LoopbackPeer peer(answeringGarbage());
    SocketHandle open(peer, 2s);
    ASSERT_NE(open.handle, nullptr);
    // Even callers read a configuration value, which takes any reply that is
    // not an error reply; odd ones send IDLE, which refuses anything but OK.
    std::vector<std::vector<char>> buffers(kCallers, std::vector<char>(TARNO_TEXT_CAPACITY, '#'));
    const std::vector<int32_t> results = onThreads(kCallers, [&](size_t i) {
        if (i % 2 == 1) return TARNO_Idle(open.handle);
        return TARNO_GetConfig(open.handle, ("key" + std::to_string(i)).c_str(), buffers[i].data());
    });
    std::vector<std::string> refusals;
    for (size_t i = 0; i < kCallers; ++i) {
        SCOPED_TRACE(i);
        if (i % 2 == 1) {
            EXPECT_EQ(results[i], RESULT_REJECTED);
            refusals.push_back("MEASure:IDLE" + kSuffix + garbageAround("idle"));
            continue;
        }
        EXPECT_EQ(results[i], RESULT_OK);
        const std::string expected = garbageAround("key" + std::to_string(i));
        EXPECT_EQ(std::string(buffers[i].data(), expected.size() + 1), expected + '\0');
    }
    EXPECT_EQ(takeAllErrors(), refusals);
}

PeerScript echoingConfigKeys() {
    PeerScript script;
    script.respond = [](const std::string& line) {
        return "value-" + line.substr(kConfigWord.size()) + "\r\n";
    };
    return script;
}

TEST_F(TcpFaultTest, RepliesDrippedOneByteEveryTenMillisecondsAreAssembled) {
    PeerScript script = echoingConfigKeys();
    script.dripInterval = 10ms;
    LoopbackPeer peer(script);
    SocketHandle open(peer, 2s);
    ASSERT_NE(open.handle, nullptr);
    constexpr size_t kDripCallers = 4;
    std::vector<std::vector<char>> buffers(kDripCallers, std::vector<char>(TARNO_TEXT_CAPACITY));
    const std::vector<int32_t> results = onThreads(kDripCallers, [&](size_t i) {
        return TARNO_GetConfig(open.handle, ("k" + std::to_string(i)).c_str(), buffers[i].data());
    });
    for (size_t i = 0; i < kDripCallers; ++i) {
        EXPECT_EQ(results[i], RESULT_OK) << i;
        EXPECT_STREQ(buffers[i].data(), ("value-k" + std::to_string(i)).c_str());
    }
    EXPECT_TRUE(takeAllErrors().empty());
}

// Answers each configuration query with its key, holding the answer to
// "first" back until released, and counts the answers given.
class HeldBackAnswers {
public:
    PeerScript script() {
        PeerScript script;
        script.respond = [this](const std::string& line) {
            if (line.rfind(kConfigWord, 0) != 0) return std::string("OK\r\n");
            const std::string key = line.substr(kConfigWord.size());
            std::unique_lock<std::mutex> lock(mutex_);
            if (key == "first") changed_.wait_for(lock, 5s, [this] { return released_; });
            ++answered_;
            changed_.notify_all();
            return key + "\r\n";
        };
        return script;
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // Waits until count answers have gone out, then lets the reader take the
    // last one on its own: arriving together with the next reply, both would
    // frame as one.
    void waitForAnswers(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, 5s, [&] { return answered_ >= count; });
        lock.unlock();
        std::this_thread::sleep_for(100ms);
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    size_t answered_ = 0;
};

// A reply that comes after its command timed out reaches no later command,
// whether it arrives between calls or while the next command waits (one
// that would not take it: an acknowledged command); the next command gets
// its own reply, and so does the one after it.
TEST_F(TcpFaultTest, ALateReplyReachesNoLaterCommand) {
    for (const bool whileTheNextWaits : {false, true}) {
        SCOPED_TRACE(whileTheNextWaits ? "late reply while the next command waits"
                                       : "late reply between calls");
        HeldBackAnswers answers;
        LoopbackPeer peer(answers.script());
        SocketHandle open(peer, 150ms);
        ASSERT_NE(open.handle, nullptr);
        char buffer[TARNO_TEXT_CAPACITY] = "untouched";
        EXPECT_EQ(TARNO_GetConfig(open.handle, "first", buffer), RESULT_FAILED);
        EXPECT_EQ(takeAllErrors(), std::vector<std::string>{""});
        EXPECT_STREQ(buffer, "untouched");

        test::communicatorOf(open.handle)->setReplyTimeout(2s);
        if (whileTheNextWaits) {
            auto second = std::async(std::launch::async, [&] { return TARNO_Idle(open.handle); });
            std::this_thread::sleep_for(300ms);  // written (the peer reads it after its held answer)
            answers.release();
            EXPECT_EQ(second.get(), RESULT_OK);
        } else {
            answers.release();
            answers.waitForAnswers(1);
            EXPECT_EQ(TARNO_GetConfig(open.handle, "second", buffer), RESULT_OK);
            EXPECT_STREQ(buffer, "second");
        }
        EXPECT_EQ(TARNO_GetConfig(open.handle, "third", buffer), RESULT_OK);
        EXPECT_STREQ(buffer, "third");
        EXPECT_TRUE(takeAllErrors().empty());
    }
}

// Lines that come in one burst behind a reply, beyond what one read takes,
// are dropped between calls like any unasked line: the next call gets its
// own reply, not the last of them.
TEST_F(TcpFaultTest, LinesBehindAReplyBeyondOneReadReachNoLaterCall) {
    // The first "LATE" starts right after the first 1024 bytes, or further on.
    for (const size_t filler : {size_t{1018}, size_t{3000}}) {
        SCOPED_TRACE(filler);
        PeerScript script;
        script.respond = [filler, lines = 0](const std::string&) mutable {
            return ++lines == 1 ? "OK\r\n" + std::string(filler, 'A') + "\r\nLATE\r\nLATE\r\n"
                                : std::string("GOOD\r\n");
        };
        LoopbackPeer peer(script);
        SocketHandle open(peer, 2s);
        ASSERT_NE(open.handle, nullptr);
        EXPECT_EQ(TARNO_Idle(open.handle), RESULT_OK);
        std::this_thread::sleep_for(500ms);  // for the idle watcher
        char buffer[TARNO_TEXT_CAPACITY] = "";
        EXPECT_EQ(TARNO_GetConfig(open.handle, "key", buffer), RESULT_OK);
        EXPECT_STREQ(buffer, "GOOD");
        EXPECT_TRUE(takeAllErrors().empty());
    }
}

// A connection that ends after a run of calls is noticed between calls,
// with no call to find it, whether the calls were answered at once or after
// a while: the next calls fail at once without writing, the first with the
// transport error, the later ones saying the connection was closed.
TEST_F(TcpFaultTest, AConnectionEndedAfterARunOfCallsFailsTheNextCallsAtOnce) {
    for (const auto answerDelay : {0ms, 5ms}) {
        SCOPED_TRACE(answerDelay.count());
        PeerScript script;
        script.respond = [answerDelay](const std::string&) {
            std::this_thread::sleep_for(answerDelay);
            return std::string("OK\r\n");
        };
        LoopbackPeer peer(script);
        SocketHandle open(peer, 20s);
        ASSERT_NE(open.handle, nullptr);
        for (int i = 0; i < 20; ++i) ASSERT_EQ(TARNO_Idle(open.handle), RESULT_OK);
        peer.closeConnection();
        std::this_thread::sleep_for(300ms);  // for the idle watcher
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(TARNO_Idle(open.handle), RESULT_FAILED);
        EXPECT_EQ(TARNO_Stop(open.handle), RESULT_FAILED);
        EXPECT_LT(Clock::now() - start, 2s);
        EXPECT_EQ(takeAllErrors(), (std::vector<std::string>{"Communication error. Error code: -1",
                                                             "Command not sent: the connection was closed. "
                                                             "Error code: -1"}));
        EXPECT_EQ(peer.lines().size(), 20u);
    }
}

// Behind an instrument that never answers, every caller waits no longer than
// its own time-out, counted from its call: those still in line when it
// passes fail without being written.
TEST_F(TcpFaultTest, BehindASilentPeerNoCallerWaitsLongerThanItsTimeOut) {
    LoopbackPeer silent;
    SocketHandle open(silent, 300ms);
    ASSERT_NE(open.handle, nullptr);
    const Clock::time_point start = Clock::now();
    const std::vector<int32_t> results = onThreads(kCallers, [&](size_t) { return TARNO_Idle(open.handle); });
    EXPECT_LT(Clock::now() - start, 2s);  // not kCallers times the time-out
    EXPECT_EQ(countOf(results, RESULT_FAILED), kCallers);
    const std::vector<std::string> texts = takeAllErrors();
    ASSERT_EQ(texts.size(), kCallers);
    for (const std::string& text : texts) EXPECT_TRUE(text.empty() || text == kNoTurnText) << text;
    // A caller whose turn came just before its time-out wrote its line: the
    // peer may read it after that call has returned.
    const size_t unwritten =
        static_cast<size_t>(std::count(texts.begin(), texts.end(), std::string(kNoTurnText)));
    ASSERT_LT(unwritten, kCallers);
    EXPECT_TRUE(silent.waitForLines(kCallers - unwritten));
    EXPECT_EQ(silent.lines().size(), kCallers - unwritten);
}

// 128 MiB without a line end, then "OK": the engine keeps at most
// kMaxLineBytes of the partial line, so memory does not follow the stream,
// and the line that finally ends is refused as too long, never taken as a
// reply.
TEST_F(TcpFaultTest, AStreamWithoutLineEndIsCappedAndTheConversationRecovers) {
    constexpr size_t kStreamBytes = size_t{128} << 20;
    PeerScript script;
    script.respond = LoopbackPeer::answerEvery("OK\r\n");
    script.floodBytes = kStreamBytes;
    LoopbackPeer peer(script);
    SocketHandle open(peer, 30s);
    ASSERT_NE(open.handle, nullptr);
    const size_t peakBefore = processUsage().peakResidentBytes;

    constexpr size_t kStreamCallers = 4;
    const std::vector<int32_t> results =
        onThreads(kStreamCallers, [&](size_t) { return TARNO_Idle(open.handle); });
    EXPECT_EQ(countOf(results, RESULT_REJECTED), 1u);
    EXPECT_EQ(countOf(results, RESULT_OK), kStreamCallers - 1);

    const std::vector<std::string> texts = takeAllErrors();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "MEASure:IDLE" + std::string(kReplyTooLongSuffix));

    if (!underAddressSanitizer()) {  // its quarantine keeps freed blocks resident
        EXPECT_LT(processUsage().peakResidentBytes - peakBefore, size_t{32} << 20);
    }
}

}  // namespace
}  // namespace tarno::test

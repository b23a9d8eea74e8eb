// The conversation on a TCP handle as the instrument sees it, played step by
// step by the test: the lines written and when, how the bytes sent back
// become replies, what arrives between calls, the end of the connection, and
// the receive time-out.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/instrument_call.h"
#include "core/reply_framer.h"
#include "support/error_texts.h"
#include "support/handles.h"
#include "support/library_test.h"
#include "support/played_instrument.h"
#include "support/process_usage.h"
#include "tarno.h"

namespace tarno::test {
namespace {

using namespace std::chrono_literals;

// A handle to the played instrument, its connection accepted; closed at the
// end.
class PlayedHandle {
public:
    explicit PlayedHandle(PlayedInstrument& instrument, std::chrono::milliseconds replyTimeout = 2s)
        : handle_(TARNO_open_socket("127.0.0.1", instrument.port())) {
        if (handle_ == nullptr) return;
        test::communicatorOf(handle_)->setReplyTimeout(replyTimeout);
        accepted_ = instrument.accept();
    }
    ~PlayedHandle() { TARNO_close_handle(handle_); }
    PlayedHandle(const PlayedHandle&) = delete;
    PlayedHandle& operator=(const PlayedHandle&) = delete;

    bool ready() const { return handle_ != nullptr && accepted_; }
    TARNO_HANDLE get() const { return handle_; }

private:
    TARNO_HANDLE handle_;
    bool accepted_ = false;
};

struct TextOutcome {
    int32_t result;
    std::string value;  // the buffer's text on success
};

// TARNO_GetConfig on another thread: it stores any reply that is not an
// error reply, so the value shows the reply exactly as assembled.
std::future<TextOutcome> getConfigLater(TARNO_HANDLE handle, std::string key) {
    return std::async(std::launch::async, [handle, key] {
        char buffer[TARNO_TEXT_CAPACITY] = {};
        const int32_t result = TARNO_GetConfig(handle, key.c_str(), buffer);
        return TextOutcome{result, result == RESULT_OK ? std::string(buffer) : std::string()};
    });
}

std::vector<std::string> sortedTexts(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

using ConversationTest = LibraryTest;

// Every CR LF ends one line, wherever the reads cut the bytes: pieces are
// joined, a line end split over two reads counts, a CR or LF alone does not,
// and the first line after the command is its reply; the lines after it in
// the same read are dropped, and so is the end of a line begun before the
// next command was written.
TEST_F(ConversationTest, EachLineEndEndsOneLineWhateverTheReads) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::string reply;
    };
    const Case cases[] = {
        {"pieces", {"O", "K", "\r", "\n"}, "OK"},
        {"line end split", {"value\r", "\n"}, "value"},
        {"bare line end", {"\r\n"}, ""},
        {"two lines in one read", {"one\r\ntwo\r\n"}, "one"},
        {"line end inside a read", {"a\r\nb", "c\r\n"}, "a"},
        {"LF alone", {"a\nb", "\n", "c\r\n"}, "a\nb\nc"},
        {"CR alone", {"a\r", "b\r", "c\r\n"}, "a\rb\rc"},
        {"LF before CR", {"a\n\r", "b\r\n"}, "a\n\rb"},
        {"after a line begun before the command", {"end\r\nnext\r\n"}, "next"},
    };
    PlayedInstrument instrument;
    PlayedHandle handle(instrument);
    ASSERT_TRUE(handle.ready());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply == "next") {
            ASSERT_TRUE(instrument.send("begun before"));
            std::this_thread::sleep_for(200ms);  // read while idle
        }
        auto call = getConfigLater(handle.get(), "key");
        EXPECT_EQ(instrument.nextLine(), "SYSTem:CONFig? key");
        ASSERT_TRUE(instrument.sendPieces(c.pieces));
        const TextOutcome outcome = call.get();
        EXPECT_EQ(outcome.result, RESULT_OK);
        EXPECT_EQ(outcome.value, c.reply);
        std::this_thread::sleep_for(100ms);  // the rest arrives between calls
    }
    // Two lines in one read: IDLE takes the first.
    auto idle = std::async(std::launch::async, [&] { return TARNO_Idle(handle.get()); });
    EXPECT_EQ(instrument.nextLine(), "MEASure:IDLE");
    ASSERT_TRUE(instrument.send("OK\r\nOK\r\n"));
    EXPECT_EQ(idle.get(), RESULT_OK);
    EXPECT_TRUE(takeAllErrors().empty());
}

// Callers on three threads: each line is written only once the one before it
// was answered or timed out, and each caller gets the reply to its own line.
// The first line is never answered.
TEST_F(ConversationTest, EachLineIsWrittenOnlyAfterTheOneBeforeWasAnsweredOrTimedOut) {
    constexpr auto kFirstTimeout = 600ms;
    PlayedInstrument instrument;
    PlayedHandle handle(instrument, kFirstTimeout);
    ASSERT_TRUE(handle.ready());
    std::vector<std::future<TextOutcome>> calls;
    calls.push_back(getConfigLater(handle.get(), "k0"));
    const std::string prefix = "SYSTem:CONFig? ";
    EXPECT_EQ(instrument.nextLine(), prefix + "k0");
    // The calls in line wait longer than the first.
    test::communicatorOf(handle.get())->setReplyTimeout(5s);
    for (int i = 1; i < 3; ++i) calls.push_back(getConfigLater(handle.get(), "k" + std::to_string(i)));
    EXPECT_TRUE(instrument.quietFor(kFirstTimeout / 2)) << "written before the first timed out";
    std::vector<std::string> keys;
    for (int answered = 0; answered < 2; ++answered) {
        const std::optional<std::string> line = instrument.nextLine();
        ASSERT_TRUE(line.has_value());
        ASSERT_EQ(line->rfind(prefix, 0), 0u) << *line;
        keys.push_back(line->substr(prefix.size()));
        EXPECT_TRUE(instrument.quietFor(100ms)) << "written before the answer";
        ASSERT_TRUE(instrument.send("value-" + keys.back() + "\r\n"));
    }
    EXPECT_EQ(calls[0].get().result, RESULT_FAILED);
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TextOutcome outcome = calls[static_cast<size_t>(i)].get();
        EXPECT_EQ(outcome.result, RESULT_OK);
        EXPECT_EQ(outcome.value, "value-k" + std::to_string(i));
    }
    EXPECT_EQ(takeAllErrors(), std::vector<std::string>{""});
}

// Lines just over the line limit, each followed by a one-byte line, sent
// between calls: nothing of them stays (the one-byte lines do not carry the
// long lines' buffers with them), and the next call gets its own reply.
TEST_F(ConversationTest, OverLongLinesBetweenCallsLeaveNoMemoryBehind) {
    constexpr int kLines = 64;
    PlayedInstrument instrument;
    PlayedHandle handle(instrument, 5s);
    ASSERT_TRUE(handle.ready());
    const size_t before = processUsage().residentBytes;
    const std::string pair = std::string(kMaxLineBytes + 1, 'x') + "\r\ny\r\n";
    for (int i = 0; i < kLines; ++i) ASSERT_TRUE(instrument.send(pair));
    std::this_thread::sleep_for(500ms);  // the rest read while idle
    if (!underAddressSanitizer()) {      // its quarantine keeps freed blocks resident
        const size_t allowed = (size_t{16} << 20) * (underThreadSanitizer() ? 5 : 1);
        EXPECT_LT(processUsage().residentBytes - std::min(before, processUsage().residentBytes), allowed);
    }
    auto idle = std::async(std::launch::async, [&] { return TARNO_Idle(handle.get()); });
    EXPECT_EQ(instrument.nextLine(), "MEASure:IDLE");
    ASSERT_TRUE(instrument.send("OK\r\n"));
    EXPECT_EQ(idle.get(), RESULT_OK);
}

// Lines the instrument sends while no call runs are dropped, and so is a
// reply that comes after its caller left: each command takes its own reply.
TEST_F(ConversationTest, LinesSentBetweenCallsAreDropped) {
    PlayedInstrument instrument;
    PlayedHandle handle(instrument, 300ms);
    ASSERT_TRUE(handle.ready());
    ASSERT_TRUE(instrument.send("unasked\r\nand another\r\n"));
    std::this_thread::sleep_for(200ms);  // read while idle

    auto first = getConfigLater(handle.get(), "a");
    EXPECT_EQ(instrument.nextLine(), "SYSTem:CONFig? a");
    EXPECT_EQ(first.get().result, RESULT_FAILED);  // no answer in time
    ASSERT_TRUE(instrument.send("value-a\r\n"));   // answered after its caller left
    std::this_thread::sleep_for(200ms);

    auto second = getConfigLater(handle.get(), "b");
    EXPECT_EQ(instrument.nextLine(), "SYSTem:CONFig? b");
    ASSERT_TRUE(instrument.send("value-b\r\n"));
    const TextOutcome outcome = second.get();
    EXPECT_EQ(outcome.result, RESULT_OK);
    EXPECT_EQ(outcome.value, "value-b");
    EXPECT_EQ(takeAllErrors(), std::vector<std::string>{""});
}

// Closing the handle while one command waits for its reply and two more wait
// in line: those in line fail with -1 and are never written; the one in
// flight ends at once, not at its time-out, before the close returns.
TEST_F(ConversationTest, ClosingReleasesTheCallersInLineWithoutWritingThem) {
    PlayedInstrument instrument;
    auto handle = std::make_unique<PlayedHandle>(instrument, 20s);
    ASSERT_TRUE(handle->ready());
    auto inFlight = std::async(std::launch::async, [&] { return TARNO_Idle(handle->get()); });
    EXPECT_EQ(instrument.nextLine(), "MEASure:IDLE");
    std::vector<std::future<TextOutcome>> inLine;
    for (int i = 0; i < 2; ++i) inLine.push_back(getConfigLater(handle->get(), "k"));
    std::this_thread::sleep_for(250ms);  // in line, on a busy machine too
    const Clock::time_point start = Clock::now();
    handle.reset();
    EXPECT_LT(Clock::now() - start, 5s);

    EXPECT_EQ(inFlight.get(), RESULT_FAILED);
    for (auto& call : inLine) EXPECT_EQ(call.get().result, RESULT_FAILED);
    const std::vector<std::string> texts = sortedTexts(takeAllErrors());
    EXPECT_EQ(texts, sortedTexts({std::string(kClosedInCallText), std::string(kHandleClosedText),
                                  std::string(kHandleClosedText)}));
    EXPECT_FALSE(instrument.nextLine(200ms).has_value()) << "written after the close";
}

// The instrument ends the connection while no call runs: the next command
// fails at once with the reader's text, without being written, and every
// later one says the connection was closed (a reset may already fail the
// first write instead, with its own value).
TEST_F(ConversationTest, TheConnectionEndedBetweenCallsFailsEveryLaterCommandAtOnce) {
    struct Case {
        const char* name;
        bool reset;
        std::vector<std::string> firstTexts;  // what the first command after may say
        std::vector<std::string> laterTexts;
    };
    const std::string closedText(kConnectionClosedText);
    const Case cases[] = {
        {"closed", false, {"Communication error. Error code: -1"}, {closedText + "-1"}},
#if defined(_WIN32)
        // Wine's recv reports a reset as an orderly close (see wine_gaps.cmake).
        {"reset",
         true,
         {"Communication error. Error code: -10054", "-10054", "Communication error. Error code: -1"},
         {closedText + "-10054", "-10054", "Communication error. Error code: -10054", closedText + "-1"}},
#else
        {"reset",
         true,
         {"Communication error. Error code: -10054", "-10054"},
         {closedText + "-10054", "-10054", "Communication error. Error code: -10054"}},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayedInstrument instrument;
        PlayedHandle handle(instrument, 20s);
        ASSERT_TRUE(handle.ready());
        auto idle = std::async(std::launch::async, [&] { return TARNO_Idle(handle.get()); });
        EXPECT_EQ(instrument.nextLine(), "MEASure:IDLE");
        ASSERT_TRUE(instrument.send("OK\r\n"));
        ASSERT_EQ(idle.get(), RESULT_OK);
        c.reset ? instrument.reset() : instrument.close();
        std::this_thread::sleep_for(200ms);

        const Clock::time_point start = Clock::now();
        EXPECT_EQ(TARNO_Idle(handle.get()), RESULT_FAILED);
        const std::vector<std::string> texts = takeAllErrors();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(std::find(c.firstTexts.begin(), c.firstTexts.end(), texts[0]), c.firstTexts.end())
            << texts[0];
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(TARNO_Idle(handle.get()), RESULT_FAILED);
            const std::vector<std::string> later = takeAllErrors();
            ASSERT_EQ(later.size(), 1u);
            EXPECT_NE(std::find(c.laterTexts.begin(), c.laterTexts.end(), later[0]), c.laterTexts.end())
                << later[0];
        }
        EXPECT_LT(Clock::now() - start, 5s) << "waited for replies that cannot come";
    }
}

// An instrument that greets and hangs up at once still gives a handle (the
// drain's outcome never fails the open); its first command fails with -1
// after the reply time-out with the reader's text.
TEST_F(ConversationTest, AConnectionEndedDuringTheDrainStillOpens) {
    PlayedInstrument instrument;
    auto opening =
        std::async(std::launch::async, [&] { return TARNO_open_socket("127.0.0.1", instrument.port()); });
    ASSERT_TRUE(instrument.accept());
    ASSERT_TRUE(instrument.send("TARNO ready\r\n"));
    instrument.close();
    TARNO_HANDLE handle = opening.get();
    ASSERT_NE(handle, nullptr);
    test::communicatorOf(handle)->setReplyTimeout(500ms);
    EXPECT_EQ(TARNO_Idle(handle), RESULT_FAILED);
    EXPECT_EQ(takeAllErrors(), std::vector<std::string>{"Communication error. Error code: -1"});
    TARNO_close_handle(handle);
}

// The TCP time-out bounds each call (its write and its wait for the reply),
// never the quiet between calls: a handle left idle for longer stays usable,
// a reply later than the time-out fails its call, and 0 brings the reply
// time-out alone back.
TEST_F(ConversationTest, TheTcpTimeoutBoundsEachCallNotTheQuietBetweenCalls) {
    struct Case {
        const char* name;
        int32_t tcpTimeoutMs;
        std::chrono::milliseconds answerAfter;
        bool answered;
    };
    const Case cases[] = {
        {"answered within it after a long quiet", 300, 50ms, true},
        {"answered after it", 300, 800ms, false},
        {"set to none: the reply time-out alone", 0, 800ms, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayedInstrument instrument;
        PlayedHandle handle(instrument, 3s);
        ASSERT_TRUE(handle.ready());
        ASSERT_EQ(TARNO_SetTCPTimeout(handle.get(), 300), 0);
        ASSERT_EQ(TARNO_SetTCPTimeout(handle.get(), c.tcpTimeoutMs), 0);
        std::this_thread::sleep_for(700ms);  // quiet, longer than the time-out
        const Clock::time_point start = Clock::now();
        auto idle = std::async(std::launch::async, [&] { return TARNO_Idle(handle.get()); });
        EXPECT_EQ(instrument.nextLine(), "MEASure:IDLE");
        std::this_thread::sleep_for(c.answerAfter);
        ASSERT_TRUE(instrument.send("OK\r\n"));
        EXPECT_EQ(idle.get(), c.answered ? RESULT_OK : RESULT_FAILED);
        if (!c.answered) {
            EXPECT_LT(Clock::now() - start, 2s);
            EXPECT_EQ(takeAllErrors(), std::vector<std::string>{""});
        }
        EXPECT_TRUE(takeAllErrors().empty());
    }
}

// Answers that keep coming, with quiet longer than the time-out between
// calls, keep the handle usable however long the conversation lasts.
TEST_F(ConversationTest, QuietBetweenCallsNeverEndsReading) {
    PlayedInstrument instrument;
    PlayedHandle handle(instrument);
    ASSERT_TRUE(handle.ready());
    ASSERT_EQ(TARNO_SetTCPTimeout(handle.get(), 200), 0);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        std::this_thread::sleep_for(300ms);
        auto idle = std::async(std::launch::async, [&] { return TARNO_Idle(handle.get()); });
        EXPECT_EQ(instrument.nextLine(), "MEASure:IDLE");
        std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(instrument.send("OK\r\n"));
        EXPECT_EQ(idle.get(), RESULT_OK);
    }
    EXPECT_TRUE(takeAllErrors().empty());
}

}  // namespace
}  // namespace tarno::test

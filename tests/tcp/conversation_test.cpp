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
#include "support/error_texts.h"
#include "support/library_test.h"
#include "support/played_instrument.h"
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
        fromHandle(handle_)->setReplyTimeout(replyTimeout);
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

using ConversationTest = LibraryTest;

// A reply ends where the bytes gathered so far end with CR LF after a read:
// pieces are joined, a line end split over two reads counts, a CR or LF
// alone does not, and a CR LF inside a read stays in the reply.
TEST_F(ConversationTest, RepliesAreFramedByTheEndOfEachRead) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::string reply;
    };
    const Case cases[] = {
        {"pieces", {"O", "K", "\r", "\n"}, "OK"},
        {"line end split", {"value\r", "\n"}, "value"},
        {"bare line end", {"\r\n"}, ""},
        {"two lines in one read", {"one\r\ntwo\r\n"}, "one\r\ntwo"},
        {"line end inside a read", {"a\r\nb", "c\r\n"}, "a\r\nbc"},
        {"LF alone", {"a\nb", "\n", "c\r\n"}, "a\nb\nc"},
        {"CR alone", {"a\r", "b\r", "c\r\n"}, "a\rb\rc"},
        {"LF before CR", {"a\n\r", "b\r\n"}, "a\n\rb"},
    };
    PlayedInstrument instrument;
    PlayedHandle handle(instrument);
    ASSERT_TRUE(handle.ready());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto call = getConfigLater(handle.get(), "key");
        EXPECT_EQ(instrument.nextLine(), "SYSTem:CONFig? key");
        ASSERT_TRUE(instrument.sendPieces(c.pieces));
        const TextOutcome outcome = call.get();
        EXPECT_EQ(outcome.result, RESULT_OK);
        EXPECT_EQ(outcome.value, c.reply);
    }
    // Two lines in one read are one reply, which IDLE refuses as it stands.
    auto idle = std::async(std::launch::async, [&] { return TARNO_Idle(handle.get()); });
    EXPECT_EQ(instrument.nextLine(), "MEASure:IDLE");
    ASSERT_TRUE(instrument.send("OK\r\nOK\r\n"));
    EXPECT_EQ(idle.get(), RESULT_REJECTED);
    EXPECT_EQ(takeAllErrors(),
              std::vector<std::string>{"MEASure:IDLE command execute failed. Received message is: OK\r\nOK"});
}

// Callers on three threads: each line is written only once the one before it
// was answered or timed out, and each caller gets the reply to its own line.
TEST_F(ConversationTest, EachLineIsWrittenOnlyAfterTheOneBeforeWasAnsweredOrTimedOut) {
    constexpr auto kReplyTimeout = 600ms;
    PlayedInstrument instrument;
    PlayedHandle handle(instrument, kReplyTimeout);
    ASSERT_TRUE(handle.ready());
    std::vector<std::future<TextOutcome>> calls;
    for (int i = 0; i < 3; ++i) calls.push_back(getConfigLater(handle.get(), "k" + std::to_string(i)));

    const std::string prefix = "SYSTem:CONFig? ";
    std::vector<std::string> keys;
    // The first line is never answered: the next comes only after its time-out.
    const std::optional<std::string> unanswered = instrument.nextLine();
    ASSERT_TRUE(unanswered.has_value());
    keys.push_back(unanswered->substr(prefix.size()));
    EXPECT_TRUE(instrument.quietFor(kReplyTimeout / 2));
    for (int answered = 0; answered < 2; ++answered) {
        const std::optional<std::string> line = instrument.nextLine();
        ASSERT_TRUE(line.has_value());
        ASSERT_EQ(line->rfind(prefix, 0), 0u) << *line;
        keys.push_back(line->substr(prefix.size()));
        EXPECT_TRUE(instrument.quietFor(100ms)) << "written before the answer";
        ASSERT_TRUE(instrument.send("value-" + keys.back() + "\r\n"));
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string key = "k" + std::to_string(i);
        const TextOutcome outcome = calls[static_cast<size_t>(i)].get();
        if (key == keys[0]) {
            EXPECT_EQ(outcome.result, RESULT_FAILED);
        } else {
            EXPECT_EQ(outcome.result, RESULT_OK);
            EXPECT_EQ(outcome.value, "value-" + key);
        }
    }
    EXPECT_EQ(takeAllErrors(), std::vector<std::string>{""});
}

// Lines the instrument sends while no call runs wait for the next commands,
// which take them in order: matching is by order alone.
TEST_F(ConversationTest, LinesSentBetweenCallsAreTakenByTheNextCommands) {
    PlayedInstrument instrument;
    PlayedHandle handle(instrument);
    ASSERT_TRUE(handle.ready());
    ASSERT_TRUE(instrument.send("unasked\r\n"));
    std::this_thread::sleep_for(200ms);  // collected while idle
    EXPECT_EQ(fromHandle(handle.get())->queuedReplies(), 1u);

    auto first = getConfigLater(handle.get(), "a");
    EXPECT_EQ(instrument.nextLine(), "SYSTem:CONFig? a");
    EXPECT_EQ(first.get().value, "unasked");
    ASSERT_TRUE(instrument.send("value-a\r\n"));  // answered after its caller left
    std::this_thread::sleep_for(200ms);

    auto second = getConfigLater(handle.get(), "b");
    EXPECT_EQ(instrument.nextLine(), "SYSTem:CONFig? b");
    const TextOutcome outcome = second.get();
    EXPECT_EQ(outcome.result, RESULT_OK);
    EXPECT_EQ(outcome.value, "value-a");
    EXPECT_TRUE(takeAllErrors().empty());
}

// Closing the handle while one command waits for its reply and two more wait
// in line: those in line fail with -1 and are never written; the one in
// flight ends (at the latest at its time-out) before the close returns.
TEST_F(ConversationTest, ClosingReleasesTheCallersInLineWithoutWritingThem) {
    PlayedInstrument instrument;
    auto handle = std::make_unique<PlayedHandle>(instrument, 1s);
    ASSERT_TRUE(handle->ready());
    auto inFlight = std::async(std::launch::async, [&] { return TARNO_Idle(handle->get()); });
    EXPECT_EQ(instrument.nextLine(), "MEASure:IDLE");
    std::vector<std::future<TextOutcome>> inLine;
    for (int i = 0; i < 2; ++i) inLine.push_back(getConfigLater(handle->get(), "k"));
    std::this_thread::sleep_for(250ms);  // in line, on a busy machine too
    handle.reset();

    EXPECT_EQ(inFlight.get(), RESULT_FAILED);
    for (auto& call : inLine) EXPECT_EQ(call.get().result, RESULT_FAILED);
    const std::vector<std::string> texts = takeAllErrors();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(kHandleClosedText)), 2);
    // The one in flight: the failure of its read that met the close, or none
    // when the close came between two of its reads.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& text) {
                                return text.empty() || text.rfind(kCommunicationError, 0) == 0;
                            }),
              1);
    EXPECT_FALSE(instrument.nextLine(200ms).has_value()) << "written after the close";
}

// After a send fails (the peer is gone), or with nothing to show.
bool isLostConnectionText(const std::string& text) {
    return text.empty() || text == "-10054";
}

// The instrument ends the connection while no call runs: the next command is
// written into the void and fails after its reply time-out with the
// reader's text; every later one fails with -1 too.
TEST_F(ConversationTest, TheConnectionEndedBetweenCallsFailsEveryLaterCommand) {
    struct Case {
        const char* name;
        bool reset;
        std::vector<std::string> firstTexts;  // what the first command after may say
    };
    const Case cases[] = {
        {"closed", false, {"Communication error. Error code: -1"}},
        // The reset may already fail the first write.
        {"reset", true, {"Communication error. Error code: -10054", "-10054"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayedInstrument instrument;
        PlayedHandle handle(instrument, 500ms);
        ASSERT_TRUE(handle.ready());
        auto idle = std::async(std::launch::async, [&] { return TARNO_Idle(handle.get()); });
        EXPECT_EQ(instrument.nextLine(), "MEASure:IDLE");
        ASSERT_TRUE(instrument.send("OK\r\n"));
        ASSERT_EQ(idle.get(), RESULT_OK);
        c.reset ? instrument.reset() : instrument.close();
        std::this_thread::sleep_for(200ms);

        EXPECT_EQ(TARNO_Idle(handle.get()), RESULT_FAILED);
        const std::vector<std::string> texts = takeAllErrors();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(std::find(c.firstTexts.begin(), c.firstTexts.end(), texts[0]), c.firstTexts.end())
            << texts[0];
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(TARNO_Idle(handle.get()), RESULT_FAILED);
            const std::vector<std::string> later = takeAllErrors();
            ASSERT_EQ(later.size(), 1u);
            EXPECT_TRUE(isLostConnectionText(later[0])) << later[0];
        }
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
    fromHandle(handle)->setReplyTimeout(500ms);
    EXPECT_EQ(TARNO_Idle(handle), RESULT_FAILED);
    EXPECT_EQ(takeAllErrors(), std::vector<std::string>{"Communication error. Error code: -1"});
    TARNO_close_handle(handle);
}

// A non-zero TCP time-out ends reading after that much quiet on the line,
// counted from the latest data or from the call that set it.
TEST_F(ConversationTest, QuietLongerThanTheTcpTimeoutEndsReading) {
    constexpr int32_t kTcpTimeoutMs = 600;
    constexpr auto kShortQuiet = 150ms;
    constexpr auto kLongQuiet = 900ms;
    struct Case {
        const char* name;
        std::chrono::milliseconds quiet;  // after the time-out was set
        int32_t timeoutAfterQuiet;        // -1: left as it was
        bool unaskedLineAfterQuiet;
        bool ended;
    };
    const Case cases[] = {
        {"quiet shorter", kShortQuiet, -1, false, false},
        {"quiet longer", kLongQuiet, -1, false, true},
        {"a line after the quiet", kLongQuiet, -1, true, true},
        // Once reading has ended, a new time-out does not bring it back.
        {"time-out set to none after the quiet", kLongQuiet, 0, false, true},
        {"longer time-out set after the quiet", kLongQuiet, 10000, false, true},
        {"time-out set to none in time", kShortQuiet, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayedInstrument instrument;
        PlayedHandle handle(instrument, 500ms);
        ASSERT_TRUE(handle.ready());
        ASSERT_EQ(TARNO_SetTCPTimeout(handle.get(), kTcpTimeoutMs), 0);
        std::this_thread::sleep_for(c.quiet);
        if (c.unaskedLineAfterQuiet) {
            ASSERT_TRUE(instrument.send("late\r\n"));
        }
        if (c.timeoutAfterQuiet >= 0) {
            ASSERT_EQ(TARNO_SetTCPTimeout(handle.get(), c.timeoutAfterQuiet), 0);
        }

        auto idle = std::async(std::launch::async, [&] { return TARNO_Idle(handle.get()); });
        EXPECT_EQ(instrument.nextLine(), "MEASure:IDLE");
        ASSERT_TRUE(instrument.send("OK\r\n"));
        if (c.ended) {
            EXPECT_EQ(idle.get(), RESULT_FAILED);
            EXPECT_EQ(takeAllErrors(), std::vector<std::string>{"Communication error. Error code: -10060"});
            // Later commands are written and wait out their time-out with nothing to show.
            EXPECT_EQ(TARNO_Idle(handle.get()), RESULT_FAILED);
            EXPECT_EQ(instrument.nextLine(), "MEASure:IDLE");
            EXPECT_EQ(takeAllErrors(), std::vector<std::string>{""});
        } else {
            EXPECT_EQ(idle.get(), RESULT_OK);
            EXPECT_TRUE(takeAllErrors().empty());
        }
    }
}

// Answers that keep coming less than the time-out apart keep reading alive,
// however long the conversation lasts.
TEST_F(ConversationTest, AnswersWithinTheTcpTimeoutKeepReadingAlive) {
    PlayedInstrument instrument;
    PlayedHandle handle(instrument);
    ASSERT_TRUE(handle.ready());
    ASSERT_EQ(TARNO_SetTCPTimeout(handle.get(), 500), 0);
    for (int i = 0; i < 8; ++i) {  // 1.6 s in all, over three times the time-out
        SCOPED_TRACE(i);
        std::this_thread::sleep_for(100ms);
        auto idle = std::async(std::launch::async, [&] { return TARNO_Idle(handle.get()); });
        EXPECT_EQ(instrument.nextLine(), "MEASure:IDLE");
        std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(instrument.send("OK\r\n"));
        EXPECT_EQ(idle.get(), RESULT_OK);
    }
    EXPECT_TRUE(takeAllErrors().empty());
}

}  // namespace
}  // namespace tarno::test

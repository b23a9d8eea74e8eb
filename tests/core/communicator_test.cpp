#include "core/communicator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "api/instrument_call.h"
#include "support/error_texts.h"
#include "support/handles.h"
#include "support/scripted_transport.h"

namespace tarno {
namespace {

using namespace std::chrono_literals;
using test::ScriptedTransport;
using test::takeAllErrors;

struct Outcome {
    int32_t result;
    std::string text;
};

// Sends text through the engine as a text query; the reply (if accepted) is
// returned in text.
Outcome query(ScriptedTransport& transport, const std::string& text) {
    std::vector<char> buffer(kMaxLineBytes + 16);
    SingleStringReturnCommand command(text);
    command.output = buffer.data();
    command.capacity = buffer.size();
    const int32_t result = execute(transport, command);
    return {result, result == RESULT_OK ? std::string(buffer.data()) : command.failureText};
}

class CommunicatorTest : public ::testing::Test {
protected:
    void SetUp() override { takeAllErrors(); }
    void TearDown() override { takeAllErrors(); }
};

// Both ways of passing the turn: the next caller writes its own command, or
// the caller before it writes it.
class HandOverTest : public CommunicatorTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HandOverTest, SerialisesThreadsAndGivesEachCallerItsOwnReply) {
    ScriptedTransport transport(nullptr, GetParam());
    transport.startReader();
    std::vector<std::future<Outcome>> callers;
    for (int i = 0; i < 3; ++i) {
        callers.push_back(std::async(std::launch::async,
                                     [&transport, i] { return query(transport, "Q" + std::to_string(i)); }));
    }
    for (size_t answered = 0; answered < 3; ++answered) {
        ASSERT_TRUE(transport.waitForLines(answered + 1));
        std::this_thread::sleep_for(30ms);
        // The next line is written only after this one is answered.
        ASSERT_EQ(transport.lines().size(), answered + 1);
        transport.feed("A" + transport.lines().back().substr(1) + "\r\n");
    }
    for (int i = 0; i < 3; ++i) {
        const Outcome outcome = callers[i].get();
        EXPECT_EQ(outcome.result, RESULT_OK);
        EXPECT_EQ(outcome.text, "A" + std::to_string(i));
    }
    // Each command is its text, then CR LF, in a separate write.
    const std::vector<std::string> writes = transport.writes();
    ASSERT_EQ(writes.size(), 6u);
    for (size_t i = 0; i < writes.size(); i += 2) {
        EXPECT_EQ(writes[i].size(), 2u);
        EXPECT_EQ(writes[i + 1], "\r\n");
    }
}

// A write that fails ends the command whose line it was, whoever wrote it,
// and the turn goes on to the caller after it.
TEST_P(HandOverTest, AFailedWriteEndsOnlyItsOwnCommand) {
    ScriptedTransport transport(nullptr, GetParam());
    transport.setReplyTimeout(2s);
    auto first = std::async(std::launch::async, [&transport] { return query(transport, "FIRST"); });
    ASSERT_TRUE(transport.waitForLines(1));
    auto second = std::async(std::launch::async, [&transport] { return query(transport, "SECOND"); });
    std::this_thread::sleep_for(30ms);  // in line
    transport.failWrites(-7);
    transport.feed("ONE\r\n");
    const Outcome one = first.get();
    EXPECT_EQ(one.result, RESULT_OK);
    EXPECT_EQ(one.text, "ONE");
    const Outcome two = second.get();
    EXPECT_EQ(two.result, RESULT_FAILED);
    EXPECT_EQ(two.text, "-7");
    EXPECT_EQ(transport.lines(), std::vector<std::string>{"FIRST"});
}

INSTANTIATE_TEST_SUITE_P(WriterOfTheNextCommand, HandOverTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "TheCallerBefore" : "ItsOwnCaller";
                         });

TEST_F(CommunicatorTest, FramesEachLineEndAsOneLine) {
    struct Case {
        std::vector<std::string> chunks;
        std::string reply;
    };
    for (const Case& c : {Case{{"O", "K", "\r", "\n"}, "OK"},  // pieces, line end split
                          Case{{"OK\r\nOK\r\n"}, "OK"},        // two lines in one read: the first
                          Case{{"\r\n"}, ""},                  // bare line end
                          Case{{"a\r\nb", "c\r\n"}, "a"}}) {   // line end inside a read
        ScriptedTransport transport([&](const std::string&) { return c.chunks; });
        transport.startReader();
        const Outcome outcome = query(transport, "Q");
        EXPECT_EQ(outcome.result, RESULT_OK);
        EXPECT_EQ(outcome.text, c.reply);
    }
}

// Answers "R:" and the line, or "OK" to the acknowledged ones ("ACK...");
// the line FIRST gets nothing, and SECOND's answer comes after the chunks
// given for it.
ScriptedTransport::Responder answeringAllBut(std::vector<std::string> beforeSecond) {
    return [beforeSecond](const std::string& line) {
        if (line == "FIRST") return std::vector<std::string>{};
        std::vector<std::string> chunks =
            line.find("SECOND") != std::string::npos ? beforeSecond : std::vector<std::string>{};
        chunks.push_back(line.rfind("ACK", 0) == 0 ? "OK\r\n" : "R:" + line + "\r\n");
        return chunks;
    };
}

// A command that got no reply owes a line: a late reply between calls is
// dropped; one that arrives while the next command waits is dropped when
// that command would not accept it, and taken when it would (order alone
// cannot tell them apart). Either way the command after is back in step,
// and an instrument that never answers costs no later command its reply.
TEST_F(CommunicatorTest, ALateReplyReachesNoCommandAfterTheNext) {
    struct Case {
        const char* name;
        bool lateBetweenCalls;
        std::vector<std::string> beforeSecond;  // sent just before the second reply
        std::string second;                     // its text; "ACK...": acknowledged
        std::string secondGets;                 // "": acknowledged
    };
    const Case cases[] = {
        {"between calls", true, {}, "SECOND", "R:SECOND"},
        {"during the next, of another form", false, {"late,data\r\n"}, "ACK SECOND", ""},
        {"during the next, of the same form", false, {"late\r\n"}, "SECOND", "late"},
        {"never answered", false, {}, "SECOND", "R:SECOND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedTransport transport(answeringAllBut(c.beforeSecond));
        transport.setReplyTimeout(200ms);
        transport.startReader();
        const Outcome first = query(transport, "FIRST");
        EXPECT_EQ(first.result, RESULT_FAILED);
        EXPECT_EQ(first.text, "");
        if (c.lateBetweenCalls) transport.feed("late\r\n");
        transport.setReplyTimeout(2s);
        if (c.secondGets.empty()) {
            NoReturnCommand acknowledged(c.second);
            EXPECT_EQ(execute(transport, acknowledged), RESULT_OK);
        } else {
            const Outcome second = query(transport, c.second);
            EXPECT_EQ(second.result, RESULT_OK);
            EXPECT_EQ(second.text, c.secondGets);
        }
        const Outcome third = query(transport, "THIRD");
        EXPECT_EQ(third.result, RESULT_OK);
        EXPECT_EQ(third.text, "R:THIRD");
    }
}

// The simulator answers at once or never: a command after one it did not
// answer gets its own reply.
class AnswersAtOnceOrNever : public ScriptedTransport {
public:
    using ScriptedTransport::ScriptedTransport;

protected:
    bool repliesMayComeLate() const override { return false; }
};

TEST_F(CommunicatorTest, ATransportThatAnswersAtOnceOrNeverOwesNothing) {
    AnswersAtOnceOrNever transport(answeringAllBut({}));
    transport.setReplyTimeout(200ms);
    transport.startReader();
    EXPECT_EQ(query(transport, "FIRST").result, RESULT_FAILED);
    EXPECT_EQ(query(transport, "SECOND").text, "R:SECOND");
}

TEST_F(CommunicatorTest, ReadFailureFailsTheCommandInFlightAndEveryLaterOneAtOnce) {
    ScriptedTransport transport([](const std::string&) { return std::vector<std::string>{}; });
    transport.setReplyTimeout(5s);
    transport.startReader();
    transport.failRead(-1);
    const auto start = std::chrono::steady_clock::now();
    const Outcome inFlight = query(transport, "A");
    EXPECT_EQ(inFlight.result, RESULT_FAILED);
    EXPECT_EQ(inFlight.text, "Communication error. Error code: -1");

    transport.feed("ignored\r\n");  // nobody reads any more
    for (const char* text : {"B", "C"}) {
        const Outcome later = query(transport, text);
        EXPECT_EQ(later.result, RESULT_FAILED);
        EXPECT_EQ(later.text, std::string(kConnectionClosedText) + "-1");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_LE(transport.lines().size(), 1u) << "written after the end of reading";
}

TEST_F(CommunicatorTest, InstrumentTextThatLooksLikeATransportErrorIsNeverAReply) {
    ScriptedTransport transport(
        [](const std::string&) { return std::vector<std::string>{"Communication error. Error code: \r\n"}; });
    transport.setReplyTimeout(200ms);
    transport.startReader();
    const Outcome outcome = query(transport, "A");
    EXPECT_EQ(outcome.result, RESULT_FAILED);
    EXPECT_EQ(outcome.text, "Communication error. Error code: ");

    // The same words later in a reply do not matter.
    ScriptedTransport other([](const std::string&) {
        return std::vector<std::string>{"x Communication error. Error code: -1\r\n"};
    });
    other.startReader();
    EXPECT_EQ(query(other, "B").text, "x Communication error. Error code: -1");
}

TEST_F(CommunicatorTest, DestructionEndsTheCommandInProgressAndWaitsForIt) {
    auto* transport = new ScriptedTransport;
    transport->setReplyTimeout(5s);
    transport->startReader();
    auto caller = std::async(std::launch::async, [transport] { return query(*transport, "A"); });
    ASSERT_TRUE(transport->waitForLines(1));
    const auto start = std::chrono::steady_clock::now();
    delete transport;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    const Outcome outcome = caller.get();
    EXPECT_EQ(outcome.result, RESULT_FAILED);
    EXPECT_EQ(outcome.text, kClosedInCallText);
}

TEST_F(CommunicatorTest, CloseReleasesEveryQueuedCaller) {
    auto* transport = new ScriptedTransport;
    transport->setReplyTimeout(300ms);
    transport->startReader();
    std::vector<std::future<Outcome>> callers;
    callers.push_back(std::async(std::launch::async, [transport] { return query(*transport, "FIRST"); }));
    ASSERT_TRUE(transport->waitForLines(1));
    for (int i = 0; i < 3; ++i) {
        callers.push_back(
            std::async(std::launch::async, [transport] { return query(*transport, "QUEUED"); }));
    }
    std::this_thread::sleep_for(50ms);  // let them queue
    delete transport;
    for (auto& caller : callers) EXPECT_EQ(caller.get().result, RESULT_FAILED);
    const std::vector<std::string> errors = takeAllErrors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), std::string(kHandleClosedText)), 3);
}

TEST_F(CommunicatorTest, ClosedCommunicatorQueuesNothing) {
    ScriptedTransport transport;
    transport.startReader();
    transport.close();
    NoReturnCommand command("MEASure:IDLE");
    EXPECT_EQ(execute(transport, command), RESULT_NOT_QUEUED);
    EXPECT_TRUE(transport.writes().empty());
    EXPECT_TRUE(takeAllErrors().empty());
}

// A line longer than kMaxLineBytes is never a reply, however it ends: its
// line end refuses the command waiting, and the next line is matched to the
// next command as usual. A line of exactly kMaxLineBytes is still a reply.
TEST_F(CommunicatorTest, ALineBeyondTheCapIsRefusedAndTheNextLineStillFrames) {
    struct Case {
        std::vector<std::string> reads;  // the line, in reads
        bool refused;
    };
    const std::string block(kReadBlockSize, 'x');
    const std::string full(kMaxLineBytes, 'y');
    std::vector<std::string> overLong(kMaxLineBytes / kReadBlockSize + 1, block);
    overLong.push_back("tail\r\n");
    std::vector<std::string> justOver = {full + "z", "OK\r\n"};
    std::vector<std::string> splitEnd = {full + "z\r", "\n"};  // line end across reads
    for (const Case& c : {Case{overLong, true}, Case{justOver, true}, Case{splitEnd, true},
                          Case{{full + "\r\n"}, false}, Case{{full, "\r\n"}, false}}) {
        ScriptedTransport transport([&c](const std::string& line) {
            return line == "A" ? c.reads : std::vector<std::string>{"next\r\n"};
        });
        transport.setReplyTimeout(5s);
        transport.startReader();
        const Outcome first = query(transport, "A");
        if (c.refused) {
            EXPECT_EQ(first.result, RESULT_REJECTED);
            EXPECT_EQ(first.text, "A" + std::string(kReplyTooLongSuffix));
        } else {
            EXPECT_EQ(first.result, RESULT_OK);
            EXPECT_EQ(first.text, full);
        }
        const Outcome second = query(transport, "B");
        EXPECT_EQ(second.result, RESULT_OK);
        EXPECT_EQ(second.text, "next");
    }
}

}  // namespace
}  // namespace tarno

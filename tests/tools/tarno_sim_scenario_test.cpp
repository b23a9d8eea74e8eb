// tarno-sim playing scenario files, seen through the library over TCP: what
// each kind of rule makes the calls return, and the usage errors of bad
// files.

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <thread>

#include "scenario_server.h"
#include "support/raw_tcp_client.h"

namespace tarno::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A call's result code and failure text ("" when it succeeded).
struct Outcome {
    // The call's own return value. The calls in the example-file test put -99 here when one of
    // their own checks fails, so that such an outcome matches no expected one.
    int32_t result;
    // Compared as a whole, so a changed wording of a library message fails these tests.
    std::string failure;
    bool operator==(const Outcome& other) const { return result == other.result && failure == other.failure; }
};
// GoogleTest prints both sides of a failed EXPECT_EQ with this operator. It finds it by
// argument-dependent lookup, so the operator has to stay in the namespace of Outcome.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    return out << outcome.result << " \"" << outcome.failure << "\"";
}
// The argument is evaluated before the body runs, so lastFailure() is read after the call that
// gave the result. Wrap each call directly, because another library call in between could replace
// the text. The text is not read after a success, so what an earlier failure left behind cannot
// get into the comparison.
Outcome outcome(int32_t result) {
    return {result, result == RESULT_OK ? "" : lastFailure()};
}

// Brackets each test with the library's init and release. A test's local connections and servers
// are destroyed when its body ends, which is before TearDown releases the library.
class TarnoSimScenario : public ::testing::Test {
protected:
    void SetUp() override { TARNO_Init(0); }
    void TearDown() override { TARNO_Release(); }
};

TEST_F(TarnoSimScenario, ReplyRulesAnswerTheCommandsTheSimulatorLeavesUnanswered) {
    // The server is declared before the connections that use it. Locals are destroyed in reverse
    // order, so the connections go first and the server last.
    auto server = ScenarioServer::withText(R"({"rules": [
        {"command": "MEASure:ISDAta?", "reply": "1"},
        {"command": "MEASure:TCP:OPEN", "reply": "OK"},
        {"command": "MEASure:TCP:CLOSE", "reply": "OK"},
        {"command": "MEASure:TECAdm?", "reply": "a=21.5,a=0.125"},
        {"command": "MEASure:TECTube?", "reply": "a=35,a=0.5"},
        {"prefix": "MEASure:SWEEPlaser", "reply": "OK"},
        {"command": "SYSTem:STATus?", "reply": "State=idle"},
        {"command": "SYSTem:CONFig? speed", "reply": "77"}
    ]})");
    // A port of 0 means that the server did not come up, for instance because its file did not
    // load. An ASSERT ends the test here, since each later check would fail for the same reason.
    ASSERT_GT(server->port(), 0);
    Connection instrument(server->port());
    ASSERT_TRUE(instrument);
    // Without the rules the first seven get no reply: a short time-out makes
    // a missing answer fail fast.
    ASSERT_EQ(TARNO_SetReplyTimeout(instrument.get(), 3000), 0);
    const TARNO_HANDLE h = instrument.get();
    int32_t isData = 0;
    float first = 0, second = 0, third = 0, fourth = 0;
    // The values do not matter: the sweep rule matches by prefix, and the parameters follow that
    // prefix on the line.
    SweepLaserParams sweep{};
    // Zeroed and one character longer than the capacity, so EXPECT_STREQ finds a terminator even
    // if TARNO_TEXT_CAPACITY characters are written.
    char status[TARNO_TEXT_CAPACITY + 1] = {};
    EXPECT_EQ(outcome(TARNO_IsData(h, &isData)), (Outcome{RESULT_OK, ""}));
    EXPECT_EQ(isData, 1);
    EXPECT_EQ(outcome(TARNO_TCP_Open(h)), (Outcome{RESULT_OK, ""}));
    EXPECT_EQ(outcome(TARNO_TCP_Close(h)), (Outcome{RESULT_OK, ""}));
    EXPECT_EQ(outcome(TARNO_TEC_Adm(h, &first, &second)), (Outcome{RESULT_OK, ""}));
    EXPECT_EQ(outcome(TARNO_TEC_Tube(h, &third, &fourth)), (Outcome{RESULT_OK, ""}));
    // Exact comparison works because 21.5, 0.125, 35 and 0.5 have exact binary forms. A reply such
    // as 0.1 would need more care with the literal's type.
    EXPECT_EQ(first, 21.5f);
    EXPECT_EQ(second, 0.125f);
    EXPECT_EQ(third, 35.0f);
    EXPECT_EQ(fourth, 0.5f);
    EXPECT_EQ(outcome(TARNO_SweepLaser(h, &sweep)), (Outcome{RESULT_OK, ""}));
    EXPECT_EQ(outcome(TARNO_Status(h, status)), (Outcome{RESULT_OK, ""}));
    EXPECT_STREQ(status, "State=idle");
    // A rule's reply stands in for the simulator's own ("50").
    EXPECT_EQ(speed(h), "77");
}

TEST_F(TarnoSimScenario, RefusalsAreTheCallsRefusalsAndOtherCommandsAreUntouched) {
    auto server = ScenarioServer::withText(R"({"rules": [
        {"command": "SYSTem:CONFig? speed", "refuse": "ERROR no such key"},
        {"prefix": "SENSor:SETPressure", "refuse": "ERROR pressure out of range"}
    ]})");
    ASSERT_GT(server->port(), 0);
    Connection instrument(server->port());
    ASSERT_TRUE(instrument);
    // speed() returns the value's text on success, and on failure the result code, a space and the
    // failure text. One string comparison thus covers both.
    EXPECT_EQ(speed(instrument.get()),
              "-2 GetConfig command execute failed. Received message is: ERROR no such key");
    // The line sent ends in the number with three decimals, 700 becoming 700.000, so the rule
    // names the start of the line as a prefix. The failure text quotes the full line.
    EXPECT_EQ(
        outcome(TARNO_SetPressure(instrument.get(), 700)),
        (Outcome{RESULT_REJECTED,
                 "SENSor:SETPressure 700.000 command execute failed. Received message is: ERROR pressure out "
                 "of range"}));
    char span[TARNO_TEXT_CAPACITY] = "";
    // This query shares its start, SYSTem:CONFig?, with the refused one. A command rule must not
    // spread to it, so the simulator's own value comes back.
    EXPECT_EQ(outcome(TARNO_GetConfig(instrument.get(), "span", span)), (Outcome{RESULT_OK, ""}));
    EXPECT_STREQ(span, "20");
}

TEST_F(TarnoSimScenario, OccurrenceAndUsesPickWhichLinesARuleActsOn) {
    // "occurrence": 2 acts on the second matching line alone, and "uses": 2 on the first two.
    // Three fetches therefore give 1, a refusal, then 2, and three warm-up queries give -7, -7,
    // then the simulator's own number.
    auto server = ScenarioServer::withText(R"({"rules": [
        {"command": "MEASure:FETChdata?", "occurrence": 2, "refuse": "ERROR no data yet"},
        {"command": "SYSTem:WARMup?", "uses": 2, "reply": "-7"}
    ]})");
    ASSERT_GT(server->port(), 0);
    // Each connection counts for itself.
    for (int connection = 0; connection < 2; ++connection) {
        // Local to the loop body, so the first connection is gone before the second opens, while
        // the server and its rules stay the same. Counts kept for the whole server would make the
        // second round differ.
        Connection instrument(server->port());
        ASSERT_TRUE(instrument);
        std::vector<std::string> fetches;
        for (int i = 0; i < 3; ++i) {
            FetchDataRecord record{};
            const int32_t result = TARNO_FetchData(instrument.get(), &record);
            // Counters and failure texts go into one list, so a single comparison checks both the
            // answers and their order.
            fetches.push_back(result == RESULT_OK ? std::to_string(record.counter) : lastFailure());
        }
        // The refused fetch never reached the simulator: its count goes on at 2.
        EXPECT_EQ(fetches,
                  (std::vector<std::string>{
                      "1", "FetchData command execute failed. Received message is: ERROR no data yet", "2"}));
        std::vector<int32_t> warmups;
        for (int i = 0; i < 3; ++i) {
            int32_t remaining = 0;
            EXPECT_EQ(TARNO_WarmUp(instrument.get(), &remaining), RESULT_OK) << lastFailure();
            warmups.push_back(remaining);
        }
        // A negative number marks the rule's reply, because the simulator's own count-down is
        // expected to be 0 or more. The loop adds an entry even after a failed call, so the three
        // indexes exist.
        EXPECT_EQ(warmups[0], -7);
        EXPECT_EQ(warmups[1], -7);
        EXPECT_GE(warmups[2], 0);  // the simulator's own count-down
    }
}

TEST_F(TarnoSimScenario, ADelayWithinTheTimeOutOnlyMakesTheReplySlow) {
    // The first rule has a delay and no answer of its own, so the simulator's normal reply comes
    // late. The second delays a refusal. Both fit in the library's default time-out, which this
    // test leaves as it is.
    auto server = ScenarioServer::withText(R"({"rules": [
        {"command": "SYSTEM:Info?", "delay": 1},
        {"command": "SYSTem:CONFig? speed", "refuse": "ERROR busy", "delay": 1}
    ]})");
    ASSERT_GT(server->port(), 0);
    Connection instrument(server->port());
    ASSERT_TRUE(instrument);
    InfoRecord info{};
    Clock::time_point start = Clock::now();
    EXPECT_EQ(outcome(TARNO_Info(instrument.get(), &info)), (Outcome{RESULT_OK, ""}));
    // The bound lies 100 ms under the 1 s delay to leave room for timer rounding. There is no
    // upper bound, so a slow machine does not fail the test.
    EXPECT_GE(Clock::now() - start, 900ms);
    // Built from the first six characters by length, so the check does not depend on a terminator
    // in the field.
    EXPECT_EQ(std::string(info.serial_number, 6), "TS0001");
    start = Clock::now();
    EXPECT_EQ(speed(instrument.get()),
              "-2 GetConfig command execute failed. Received message is: ERROR busy");
    EXPECT_GE(Clock::now() - start, 900ms);
}

TEST_F(TarnoSimScenario, TheServerEndsAtOnceWhileAReplyIsDelayed) {
    // 3600 s is the longest delay a scenario may give, far beyond the 10 s allowed for the stop
    // below. A server that slept through its delay could not end in time.
    auto server = ScenarioServer::withText(R"({"rules": [{"command": "SYSTEM:Info?", "delay": 3600}]})");
    ASSERT_GT(server->port(), 0);
    // A raw client, because it can send the command and go on at once, where a library call would
    // block until its reply or its time-out.
    RawTcpClient client("127.0.0.1", server->port());
    ASSERT_TRUE(client.send("SYSTEM:Info?\r\n"));
    // Gives the server time to read the command and begin the delay. A signal that came earlier
    // would test an idle server instead.
    std::this_thread::sleep_for(300ms);
    // The exit status must be 0: SIGTERM during a delay is an orderly end.
    EXPECT_EQ(server->process().stop(SIGTERM, 10s), 0);
}

// The reply comes after the call's time-out: either while the next call
// waits, or between calls. Either way the next calls get their own replies.
TEST_F(TarnoSimScenario, AReplyLaterThanTheTimeOutReachesNoLaterCall) {
    auto server = ScenarioServer::withText(R"({"rules": [{"command": "MEASure:FETChdata?", "delay": 2}]})");
    ASSERT_GT(server->port(), 0);
    // The reply is due 2 s after the fetch, which gives up at 0.5 s. With no pause it comes about
    // 1.5 s into the Idle call; with 3 s it comes during the sleep, about 1.5 s before Idle is
    // sent.
    for (const std::chrono::milliseconds pause : {0ms, 3000ms}) {
        Connection instrument(server->port());
        ASSERT_TRUE(instrument);
        ASSERT_EQ(TARNO_SetReplyTimeout(instrument.get(), 500), 0);
        FetchDataRecord record{};
        // A time-out gives RESULT_FAILED with an empty text, which tells it from a lost
        // connection, where the text names an error code.
        EXPECT_EQ(outcome(TARNO_FetchData(instrument.get(), &record)), (Outcome{RESULT_FAILED, ""}));
        // Raised because the next call may have to outlast the rest of the delay. At 500 ms, Idle
        // could time out too and hide what is tested.
        ASSERT_EQ(TARNO_SetReplyTimeout(instrument.get(), 20000), 0);
        std::this_thread::sleep_for(pause);
        EXPECT_EQ(outcome(TARNO_Idle(instrument.get())), (Outcome{RESULT_OK, ""}))
            << "pause " << pause.count();
        // A config value may be any text, so a reply that had slipped by one call would show up
        // here as a wrong value. The warm-up query after it checks that the calls stay in step.
        EXPECT_EQ(speed(instrument.get()), "50");
        int32_t remaining = 0;
        EXPECT_EQ(outcome(TARNO_WarmUp(instrument.get(), &remaining)), (Outcome{RESULT_OK, ""}));
    }
}

TEST_F(TarnoSimScenario, ACommandWithoutReplyTimesOutAndTheNextIsAnswered) {
    // The rule names the span query alone, so the speed query further down is answered as usual.
    auto server =
        ScenarioServer::withText(R"({"rules": [{"command": "SYSTem:CONFig? span", "no_reply": true}]})");
    ASSERT_GT(server->port(), 0);
    Connection instrument(server->port());
    ASSERT_TRUE(instrument);
    ASSERT_EQ(TARNO_SetReplyTimeout(instrument.get(), 500), 0);
    char span[TARNO_TEXT_CAPACITY] = "";
    EXPECT_EQ(outcome(TARNO_GetConfig(instrument.get(), "span", span)), (Outcome{RESULT_FAILED, ""}));
    // Still under the 500 ms time-out: a missing reply costs one call and leaves the connection
    // usable.
    EXPECT_EQ(speed(instrument.get()), "50");
}

// The calls on a connection that a rule ends: the rule's command, then the
// next one.
TEST_F(TarnoSimScenario, ClosingAndResettingRulesEndTheConnection) {
    // The start of the text for a call made on a connection already known to be lost. The error
    // code of the loss is appended: -1 after a close, -10054 after a reset.
    const std::string gone = "Command not sent: the connection was closed. Error code: ";
    // With "after", STOP still gets its reply, so Idle is the first call to meet the closed
    // connection. With "instead" or "reset", STOP itself meets it, and Idle is then turned away
    // unsent, repeating the same code.
    struct Case {
        // A fragment of JSON, without braces, that is spliced in behind the command field.
        const char* rule;
        Outcome stop;  // the rule's command
        Outcome idle;  // the call after it
    } cases[] = {
        {R"("close": "after")", {RESULT_OK, ""}, {RESULT_FAILED, "Communication error. Error code: -1"}},
        {R"("close": "instead")",
         {RESULT_FAILED, "Communication error. Error code: -1"},
         {RESULT_FAILED, gone + "-1"}},
        {R"("reset": true)",
         {RESULT_FAILED, "Communication error. Error code: -10054"},
         {RESULT_FAILED, gone + "-10054"}},
        {R"("delay": 0.5, "close": "after")",
         {RESULT_OK, ""},
         {RESULT_FAILED, "Communication error. Error code: -1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Builds a complete file around the fragment, for example {"rules": [{"command":
        // "MEASure:STOP", "reset": true}]}. Each case gets its own server, so no rule carries
        // over.
        auto server = ScenarioServer::withText(std::string(R"({"rules": [{"command": "MEASure:STOP", )") +
                                               c.rule + "}]}");
        ASSERT_GT(server->port(), 0);
        Connection instrument(server->port());
        ASSERT_TRUE(instrument);
        // Shows that the connection works until the rule's command is sent.
        EXPECT_EQ(speed(instrument.get()), "50");
        EXPECT_EQ(outcome(TARNO_Stop(instrument.get())), c.stop);
        EXPECT_EQ(outcome(TARNO_Idle(instrument.get())), c.idle);
        // A new connection is served as before.
        Connection again(server->port());
        ASSERT_TRUE(again);
        EXPECT_EQ(speed(again.get()), "50");
    }
}

TEST_F(TarnoSimScenario, UnaskedLinesAfterACommandComeAfterItsReply) {
    // A send rule leaves the answer alone: IDLE keeps the simulator's OK, and ISDAta? stays
    // unanswered. The unasked line is extra.
    auto server = ScenarioServer::withText(R"({"rules": [
        {"command": "MEASure:IDLE", "send": "NOTICE idle"},
        {"command": "MEASure:ISDAta?", "send": "ERROR laser interlock", "delay": 0.3}
    ]})");
    ASSERT_GT(server->port(), 0);
    {
        // The raw client sees both lines and their order, which the library would hide by dropping
        // the second. The block closes this client before the library connects.
        RawTcpClient client("127.0.0.1", server->port());
        ASSERT_TRUE(client.send("MEASure:IDLE\r\n"));
        EXPECT_EQ(client.readLines(2, 5s), "OK\r\nNOTICE idle\r\n");
    }
    Connection instrument(server->port());
    ASSERT_TRUE(instrument);
    // The line after the reply comes between calls and is dropped: the next
    // call, made once it has surely come, gets its own reply.
    EXPECT_EQ(outcome(TARNO_Idle(instrument.get())), (Outcome{RESULT_OK, ""}));
    std::this_thread::sleep_for(500ms);
    // Any text passes as a config value, so a NOTICE line that had not been dropped would be
    // returned here in place of 50.
    EXPECT_EQ(speed(instrument.get()), "50");
    // The simulator does not answer this one; the unasked line that comes
    // while the call waits is taken as its reply.
    int32_t isData = 0;
    // The 0.3 s delay brings the line in while the call is already waiting. Its ERROR start makes
    // the result a refusal and not a time-out.
    EXPECT_EQ(outcome(TARNO_IsData(instrument.get(), &isData)),
              (Outcome{RESULT_REJECTED,
                       "IsData command execute failed. Received message is: ERROR laser interlock"}));
}

TEST_F(TarnoSimScenario, UnaskedLinesEveryPeriodStopAfterTheirUses) {
    auto server = ScenarioServer::withText(R"({"rules": [
        {"every": 0.2, "send": "NOTICE tick", "uses": 3}
    ]})");
    ASSERT_GT(server->port(), 0);
    RawTcpClient client("127.0.0.1", server->port());
    ASSERT_TRUE(client.connected());
    // Taken after the connection is up, so the first period may have begun slightly earlier. The
    // third tick is due at about 0.6 s, and the 500 ms bound below allows for that head start.
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(client.readLines(3, 10s), "NOTICE tick\r\nNOTICE tick\r\nNOTICE tick\r\n");
    EXPECT_GE(Clock::now() - start, 500ms);
    // More than seven periods of 0.2 s pass without a line, so the rule has stopped after its
    // three uses and is not merely late.
    EXPECT_EQ(client.readLines(1, 1500ms), "");
    // Commands are answered in between as usual.
    ASSERT_TRUE(client.send("SYSTem:CONFig? speed\r\n"));
    EXPECT_EQ(client.readLines(1, 5s), "50\r\n");
}

TEST_F(TarnoSimScenario, AnUnaskedLineDuringAWaitingCallIsTakenAsItsReply) {
    // The open reads what comes until a second passes without any; the first
    // line comes well after that, while the call waits.
    auto server = ScenarioServer::withText(R"({"rules": [{"every": 2.5, "send": "ERROR overheated"}]})");
    ASSERT_GT(server->port(), 0);
    Connection instrument(server->port());
    ASSERT_TRUE(instrument);
    // The simulator has no answer of its own to this query, so the call is still waiting when the
    // line arrives. The open ends after about 1 s of silence, which leaves about 1.5 s until the
    // first line at 2.5 s.
    float first = 0, second = 0;
    EXPECT_EQ(
        outcome(TARNO_TEC_Adm(instrument.get(), &first, &second)),
        (Outcome{RESULT_REJECTED, "TEC command execute failed. Received message is: ERROR overheated"}));
}

// Each kind of rule in the example file, each on a connection of its own.
TEST_F(TarnoSimScenario, TheExampleFileExercisesEachKindOfRule) {
    // Loads the example file itself, so a changed rule or text there needs the matching change in
    // the cases below. One server serves all of them, because rules count per connection.
    ScenarioServer server(TARNO_SIM_SCENARIOS "/errors.json", {});
    ASSERT_GT(server.port(), 0) << "errors.json did not load";
    using Call = std::function<Outcome(TARNO_HANDLE)>;
    // The file's rule acts on the third fetch. The first two have to succeed, otherwise a refusal
    // that came too early would pass for the expected one.
    const auto fetchThird = [](TARNO_HANDLE h) {
        FetchDataRecord record{};
        for (int i = 0; i < 2; ++i) {
            if (TARNO_FetchData(h, &record) != RESULT_OK) return Outcome{-99, "an early fetch failed"};
        }
        return outcome(TARNO_FetchData(h, &record));
    };
    // A call returns the library's outcome, or -99 with a text of its own when a side condition
    // fails. The printed mismatch then says which step went wrong.
    struct Case {
        const char* what;
        Call call;
        Outcome expected;
    } cases[] = {
        {"reply",
         [](TARNO_HANDLE h) {
             int32_t isData = 0;
             const Outcome result = outcome(TARNO_IsData(h, &isData));
             // The result code alone would not show that the rule's value arrived, so the value
             // has to be 1 as well.
             return isData == 1 ? result : Outcome{-99, "isData " + std::to_string(isData)};
         },
         {RESULT_OK, ""}},
        {"refuse",
         [](TARNO_HANDLE h) { return outcome(TARNO_SetPressure(h, 800)); },
         {RESULT_REJECTED,
          "SENSor:SETPressure 800.000 command execute failed. Received message is: ERROR pressure out of "
          "range"}},
        {"occurrence",
         fetchThird,
         {RESULT_REJECTED, "FetchData command execute failed. Received message is: ERROR no data yet"}},
        {"uses",
         [](TARNO_HANDLE h) {
             // Starting at 0 matters for the first value: if that call fails and writes nothing, 0
             // is not the rule's -1 and the case fails.
             int32_t first = 0, second = 0;
             TARNO_WarmUp(h, &first);
             const Outcome result = outcome(TARNO_WarmUp(h, &second));
             // The rule answers once with -1; the second query must get the simulator's own
             // count-down, 0 or more.
             return first == -1 && second >= 0 ? result : Outcome{-99, "warm-up " + std::to_string(first)};
         },
         {RESULT_OK, ""}},
        {"delay",
         [](TARNO_HANDLE h) {
             InfoRecord info{};
             const Clock::time_point start = Clock::now();
             const Outcome result = outcome(TARNO_Info(h, &info));
             return Clock::now() - start >= 900ms ? result : Outcome{-99, "not delayed"};
         },
         {RESULT_OK, ""}},
        {"late reply",
         [](TARNO_HANDLE h) {
             // Shorter than the delay in the rule, so the call gives up first. To the caller a
             // late reply and a missing one look the same: RESULT_FAILED without a text.
             TARNO_SetReplyTimeout(h, 1000);
             int32_t dhcp = 0;
             return outcome(TARNO_GetDHCPStatus(h, &dhcp));
         },
         {RESULT_FAILED, ""}},
        {"no reply",
         [](TARNO_HANDLE h) {
             // Keeps the wait for a reply that never comes down to 1 s.
             TARNO_SetReplyTimeout(h, 1000);
             PeripheryRecord record{};
             return outcome(TARNO_Periphery(h, &record));
         },
         {RESULT_FAILED, ""}},
        {"close after",
         [](TARNO_HANDLE h) {
             // StopLaser has to succeed, since the rule closes the connection after the reply. The
             // call after it is the one that finds the connection gone.
             if (TARNO_StopLaser(h) != RESULT_OK) return Outcome{-99, "StopLaser failed"};
             return outcome(TARNO_Idle(h));
         },
         {RESULT_FAILED, "Communication error. Error code: -1"}},
        {"close instead",
         [](TARNO_HANDLE h) { return outcome(TARNO_Close(h)); },
         {RESULT_FAILED, "Communication error. Error code: -1"}},
        {"reset",
         [](TARNO_HANDLE h) { return outcome(TARNO_Stop(h)); },
         {RESULT_FAILED, "Communication error. Error code: -10054"}},
        // The unasked line after the reply comes between calls: it does not
        // become the next call's reply, though GetConfig would take any text.
        {"send",
         [](TARNO_HANDLE h) {
             if (TARNO_SkipWarmup(h) != RESULT_OK) return Outcome{-99, "SkipWarmup failed"};
             // Lets the NOTICE line arrive before the next call. Without the wait it could come
             // while GetConfig waits and be taken as the value.
             std::this_thread::sleep_for(500ms);
             const std::string value = speed(h);
             return value == "50" ? Outcome{RESULT_OK, ""} : Outcome{-99, value};
         },
         {RESULT_OK, ""}},
    };
    for (const Case& c : cases) {
        // A new connection also keeps the cases apart: some end theirs, some leave a short
        // time-out set, and the occurrence counts start again.
        Connection instrument(server.port());
        ASSERT_TRUE(instrument) << c.what;
        EXPECT_EQ(c.call(instrument.get()), c.expected) << c.what;
    }
    // The send case above passes when the line is dropped, and would pass too if it were never
    // sent. The raw client shows that it is sent.
    RawTcpClient client("127.0.0.1", server.port());
    ASSERT_TRUE(client.send("SENSor:SKIPwarmup\r\n"));
    EXPECT_EQ(client.readLines(2, 5s), "OK\r\nNOTICE warm-up skipped\r\n");
}

TEST(TarnoSimScenarioFile, ABadFileIsAUsageErrorNamingItsLineAndField) {
    struct Case {
        const char* text;
        const char* error;  // after "tarno-sim: bad scenario: FILE:"
    } cases[] = {
        {"", "1: a value is missing at the end of the file"},
        {"{\"rules\": [\n  {\"command\": \"X\", \"reply\": \"a\"}\n  {\"command\": \"Y\"}]}",
         "3: expected ',' or ']'"},
        {"[1]", "1: the file must be an object with a list \"rules\""},
        {"{\"rules\": {}}", "1: rules: must be a list of objects"},
        {"{\"rules\": [], \"rule\": 1}", "1: unknown field \"rule\""},
        {"{\"rules\": [\"MEASure:STOP\"]}", "1: rules[0]: must be an object"},
        {"{\"rules\": [\n{\"command\": \"X\",\n \"dealy\": 1}]}", "3: rules[0]: unknown field \"dealy\""},
        {"{\"rules\": [{\"reply\": \"OK\"}]}", "1: rules[0]: needs command, prefix or every"},
        {"{\"rules\": [{\"command\": \"X\"}]}",
         "1: rules[0]: does nothing: give reply, refuse, no_reply, delay, close, reset or send"},
        {"{\"rules\": [{\"command\": \"X\", \"prefix\": \"Y\", \"reply\": \"a\"}]}",
         "1: rules[0].prefix: cannot go with command"},
        {"{\"rules\": [{\"command\": \"X\", \"reply\": \"a\"},\n{\"command\": \"X\",\n\"delay\": -1}]}",
         "3: rules[1].delay: must be a number of seconds from 0 to 3600"},
        {"{\"rules\": [{\"command\": \"X\", \"delay\": \"2\"}]}",
         "1: rules[0].delay: must be a number of seconds from 0 to 3600"},
        {"{\"rules\": [{\"every\": 0, \"send\": \"x\"}]}",
         "1: rules[0].every: must be a number of seconds from 0.01 to 3600"},
        {"{\"rules\": [{\"every\": 1, \"reply\": \"x\"}]}", "1: rules[0].every: needs send"},
        {"{\"rules\": [{\"every\": 1, \"send\": \"x\", \"occurrence\": 2}]}",
         "1: rules[0].occurrence: cannot go with every"},
        {"{\"rules\": [{\"command\": \"X\", \"occurrence\": 0, \"reply\": \"a\"}]}",
         "1: rules[0].occurrence: must be a whole number from 1"},
        {"{\"rules\": [{\"command\": \"X\", \"uses\": 1.5, \"reply\": \"a\"}]}",
         "1: rules[0].uses: must be a whole number from 1"},
        {"{\"rules\": [{\"command\": \"X\", \"refuse\": \"no\"}]}",
         "1: rules[0].refuse: must start with ERROR (use reply for other texts)"},
        {"{\"rules\": [{\"command\": \"X\", \"reply\": \"a\\r\\nb\"}]}",
         "1: rules[0].reply: must not contain CR or LF (each text is one line)"},
        {"{\"rules\": [{\"command\": \"X\", \"reply\": \"a\", \"refuse\": \"ERROR\"}]}",
         "1: rules[0].refuse: cannot go with reply"},
        {"{\"rules\": [{\"command\": \"X\", \"reply\": \"a\", \"close\": \"instead\"}]}",
         "1: rules[0].close: cannot go with reply"},
        {"{\"rules\": [{\"command\": \"X\", \"close\": \"now\"}]}",
         "1: rules[0].close: must be \"after\" or \"instead\""},
        {"{\"rules\": [{\"command\": \"X\", \"reset\": false}]}", "1: rules[0].reset: must be true"},
        {"{\"rules\": [{\"command\": \"X\", \"send\": \"a\", \"no_reply\": true}]}",
         "1: rules[0].no_reply: cannot go with send (a send rule leaves the answer alone)"},
        {"{\"rules\": [{\"command\": \"X\", \"reply\": \"a\", \"reply\": \"b\"}]}",
         "1: field \"reply\" given twice"},
        {"{\"rules\": [{\"command\": \"\\ud800\", \"reply\": \"a\"}]}",
         "1: high surrogate without its low half"},
        {"{\"rules\": [{\"command\": \"X\", \"delay\": 01}]}", "1: expected ',' or '}'"},
        {"{\"rules\": [{\"command\": \"X\tY\", \"reply\": \"a\"}]}",
         "1: control character in a string (write \\n, \\t, ...)"},
        {"{\"rules\": []} {}", "1: unexpected text after the end of the document"},
        {"{\"rules\": [nul]}", "1: unknown word"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextFile file(c.text);
        // Port 0 lets the system choose a free port, so a file that was accepted by mistake would
        // not fail over a busy port. The server would then keep running until the 20 s limit.
        const ProcessResult result =
            runProcess(TARNO_SIM_PATH, {"--port", "0", "--scenario", file.path()}, 20s);
        EXPECT_EQ(result.exitStatus, 2);
        // Nothing listened: the error comes before the listening line.
        EXPECT_EQ(result.out, "");
        // The message gives the file's last path component, not the whole path. Without a slash,
        // rfind gives npos, and npos + 1 wraps to 0, which keeps the whole string.
        const std::string name = file.path().substr(file.path().rfind('/') + 1);
        // Full equality, so standard error holds this one line and no usage text after it.
        EXPECT_EQ(result.err, "tarno-sim: bad scenario: " + name + ":" + c.error + "\n");
    }
}

TEST(TarnoSimScenarioFile, UnreadableNestedTooDeeplyOrTooLargeFilesAreUsageErrorsToo) {
    const ProcessResult missing = runProcess(TARNO_SIM_PATH, {"--scenario", "/nonexistent/s.json"}, 20s);
    EXPECT_EQ(missing.exitStatus, 2);
    // A file that cannot be read is named by its full path and without a line number, unlike the
    // errors inside a file.
    EXPECT_EQ(missing.err, "tarno-sim: bad scenario: /nonexistent/s.json: cannot be read\n");

    // 100000 open brackets would exhaust the stack of a recursive parser that has no depth limit.
    // The file stays under 1 MiB, so the size check does not answer first.
    TextFile deep(std::string(100000, '['));
    const ProcessResult nested = runProcess(TARNO_SIM_PATH, {"--scenario", deep.path()}, 20s);
    EXPECT_EQ(nested.exitStatus, 2);
    EXPECT_NE(nested.err.find(":1: nested too deeply"), std::string::npos) << nested.err;

    // 2 << 20 is 2097152 characters, twice the limit. The text is well-formed JSON, so its size is
    // what gets reported.
    TextFile large("{\"comment\": \"" + std::string(2 << 20, 'x') + "\", \"rules\": []}");
    const ProcessResult tooLarge = runProcess(TARNO_SIM_PATH, {"--scenario", large.path()}, 20s);
    EXPECT_EQ(tooLarge.exitStatus, 2);
    EXPECT_NE(tooLarge.err.find(": larger than 1 MiB"), std::string::npos) << tooLarge.err;

    // The option stands last without its value. That is caught while the arguments are read, so
    // the message is about the option and not about a scenario.
    const ProcessResult incomplete = runProcess(TARNO_SIM_PATH, {"--scenario"}, 20s);
    EXPECT_EQ(incomplete.exitStatus, 2);
    EXPECT_NE(incomplete.err.find("unknown or incomplete option --scenario"), std::string::npos);
}

}  // namespace
}  // namespace tarno::test

// The tarno tool against tarno-sim playing scenarios: what the user sees of
// each kind of rule (the answer, the refusal text, the time-out, the closed
// or reset connection).

#include <gtest/gtest.h>

#include "scenario_server.h"

namespace tarno::test {
namespace {

using namespace std::chrono_literals;

ProcessResult tarnoAt(int port, std::vector<std::string> arguments, std::chrono::milliseconds timeout = 60s) {
    arguments.insert(arguments.begin(), {"--host", "127.0.0.1", "--port", std::to_string(port)});
    return runProcess(TARNO_CLI_PATH, arguments, timeout);
}

struct ToolCase {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string out;  // the whole standard output
    std::string err;  // text that standard error contains ("" for none at all)
};

void expectTool(int port, const ToolCase& c) {
    std::string command;
    for (const std::string& argument : c.arguments) command += argument + " ";
    SCOPED_TRACE(command);
    const ProcessResult result = tarnoAt(port, c.arguments);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
    EXPECT_EQ(result.out, c.out);
    if (c.err.empty()) {
        EXPECT_EQ(result.err, "");
    } else {
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
}

TEST(TarnoToolOnScenarios, ShowsAnswersRefusalsAndEndedConnections) {
    auto server = ScenarioServer::withText(R"({"rules": [
        {"command": "SYSTem:STATus?", "reply": "State=idle"},
        {"command": "MEASure:TECAdm?", "reply": "a=21.5,a=0.125"},
        {"command": "MEASure:TECTube?", "reply": "a=35,a=0.5"},
        {"prefix": "SENSor:SETPressure", "refuse": "ERROR pressure out of range"},
        {"command": "SYSTEM:Info?", "delay": 1},
        {"command": "SYSTem:CONFig? speed", "close": "after"},
        {"command": "SYSTem:CONFig? laserlimit", "close": "instead"},
        {"command": "SYSTem:CONFig? span", "reset": true}
    ]})");
    ASSERT_GT(server->port(), 0);
    const std::string closed = "  instrument: Communication error. Error code: -1\n";
    const ToolCase cases[] = {
        {{"status"}, 0, "status  State=idle\n", ""},
        {{"tec"},
         0,
         "laser_1  20\nlaser_2  0\nadm_1    21.5\nadm_2    0.125\ntube_1   35\ntube_2   0.5\n",
         ""},
        {{"pressure", "700"},
         1,
         "",
         "tarno: TARNO_SetPressure failed with -2: the instrument's reply was refused\n"
         "  instrument: SENSor:SETPressure 700.000 command execute failed. Received message is: ERROR "
         "pressure "
         "out of range\n"},
        // The value shown before the connection closed.
        {{"config", "speed", "span"},
         1,
         "speed  50\n",
         "tarno: TARNO_GetConfig(\"span\") failed with -1: the exchange failed (not sent, or no reply in "
         "time)\n" +
             closed},
        {{"config", "laserlimit"},
         1,
         "",
         "tarno: TARNO_GetConfig(\"laserlimit\") failed with -1: the exchange failed (not sent, or no reply "
         "in "
         "time)\n" +
             closed},
        {{"config", "span"}, 1, "", "  instrument: Communication error. Error code: -10054\n"},
    };
    for (const ToolCase& c : cases) expectTool(server->port(), c);
    // Slow, but within the time-out.
    const ProcessResult info = tarnoAt(server->port(), {"--format", "csv", "info"});
    EXPECT_EQ(info.exitStatus, 0) << info.err;
    EXPECT_NE(info.out.find("\nserial_number,TS0001\n"), std::string::npos) << info.out;
}

// The tool keeps the library's 20 s reply time-out: a reply later than that,
// and no reply at all, look alike.
TEST(TarnoToolOnScenarios, ALateReplyIsATimeOut) {
    auto server = ScenarioServer::withText(R"({"rules": [{"command": "SYSTem:WARMup?", "delay": 22}]})");
    ASSERT_GT(server->port(), 0);
    expectTool(server->port(),
               {{"warmup"},
                1,
                "",
                "tarno: TARNO_WarmUp failed with -1: the exchange failed (not sent, or no reply in "
                "time)\n  instrument: (no reply within the time-out)\n"});
}

TEST(TarnoToolOnScenarios, NoReplyIsATimeOut) {
    auto server =
        ScenarioServer::withText(R"({"rules": [{"command": "SYSTem:CONFig? speed", "no_reply": true}]})");
    ASSERT_GT(server->port(), 0);
    expectTool(server->port(),
               {{"config", "speed"},
                1,
                "",
                "tarno: TARNO_GetConfig(\"speed\") failed with -1: the exchange failed (not sent, "
                "or no reply in time)\n  instrument: (no reply within the time-out)\n"});
}

// The status query takes any reply: an unasked line that comes while it
// waits is what it shows.
TEST(TarnoToolOnScenarios, AnUnaskedLineWhileACommandWaitsIsShownAsItsAnswer) {
    auto server = ScenarioServer::withText(R"({"rules": [
        {"command": "SYSTem:STATus?", "no_reply": true},
        {"every": 2.5, "send": "ERROR overheated"}
    ]})");
    ASSERT_GT(server->port(), 0);
    expectTool(server->port(), {{"status"}, 0, "status  ERROR overheated\n", ""});
}

}  // namespace
}  // namespace tarno::test

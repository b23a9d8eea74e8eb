// The tarno tool run as a process on the simulated instrument.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <sstream>

#include "support/process_runner.h"

namespace tarno::test {
namespace {

using namespace std::chrono_literals;

// Starts the tarno tool as a child process for each check and compares its exit status, standard
// output and standard error with the expected text. The tests that need answers from an instrument
// pass --simulate, so they run without hardware. The helper tarno() returns a finished run, while
// the interrupt test keeps the process in the background so that it can send a signal in the
// middle. The exit statuses form one scheme: 0 for success, 1 for a failed exchange, 2 for a usage
// error, 3 for a connection that cannot be opened and 130 after Ctrl-C.
ProcessResult tarno(const std::vector<std::string>& arguments, std::chrono::milliseconds timeout = 60s) {
    return runProcess(TARNO_CLI_PATH, arguments, timeout);
}

// A final newline adds no empty entry: "a\nb\n" gives two lines. Empty text gives an empty vector,
// so callers check the size before they index.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

TEST(TarnoCli, InfoPrintsATableOfTheInstrumentsIdentity) {
    const ProcessResult result = tarno({"--simulate", "info"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::vector<std::string> out = lines(result.out);
    // One row for each field and no header row. The assertion has to stop the test here, because
    // out[6] would be out of range in a shorter result.
    ASSERT_EQ(out.size(), 8u) << result.out;
    EXPECT_EQ(out[0], "serial_number       TS0001");
    // The status word is matched letter for letter, and names are padded to 20 columns: 17 letters
    // and 3 spaces here, 13 and 7 for serial_number.
    EXPECT_EQ(out[6], "connection_status   Ethnet");
}

TEST(TarnoCli, FormatsRecordsAsCsvAndJson) {
    // Here --format stands before the command and in the next run after it, so both positions are
    // covered.
    const ProcessResult csv =
        tarno({"--simulate", "--format", "csv", "config", "laserlimit", "ModulationCoeff"});
    EXPECT_EQ(csv.exitStatus, 0) << csv.err;
    EXPECT_EQ(csv.out, "name,value\nlaserlimit,200\nModulationCoeff,0.2\n");

    const ProcessResult json = tarno({"--simulate", "info", "--format", "json"});
    EXPECT_EQ(json.exitStatus, 0) << json.err;
    EXPECT_EQ(lines(json.out).size(), 1u);
    // rfind with position 0 can match only at the start, so this is a "starts with" test. The same
    // form is used throughout these tests.
    EXPECT_EQ(json.out.rfind("{\"serial_number\": \"TS0001\", ", 0), 0u) << json.out;
    // The closing brace in the pattern pins warm_up_status as the last field.
    EXPECT_NE(json.out.find("\"warm_up_status\": \"NO\"}"), std::string::npos) << json.out;
}

TEST(TarnoCli, WarmupShowsTheTimeLeftAndSkipEndsIt) {
    const ProcessResult fresh = tarno({"--simulate", "--format", "json", "warmup"});
    EXPECT_EQ(fresh.exitStatus, 0) << fresh.err;
    // Two values pass because a second may run out between the start of the process and the query.
    EXPECT_TRUE(fresh.out == "{\"warmup_remaining_s\": 14, \"warm\": \"no\"}\n" ||
                fresh.out == "{\"warmup_remaining_s\": 15, \"warm\": \"no\"}\n")
        << fresh.out;
    // Only the exit status is checked; no later reading of the time left follows.
    EXPECT_EQ(tarno({"--simulate", "skip-warmup"}).exitStatus, 0);
}

TEST(TarnoCli, FetchStreamsCountedRecords) {
    const ProcessResult result = tarno({"--simulate", "fetch", "-n", "2", "--format", "csv"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::vector<std::string> out = lines(result.out);
    // Two records and the CSV header make three lines.
    ASSERT_EQ(out.size(), 3u) << result.out;
    EXPECT_EQ(out[0].rfind("counter,timestamp_ms,state,status,aux_status,v0,", 0), 0u) << out[0];
    // Read against the header this is counter 1, timestamp 0, state 0, status 1 and aux_status 1.
    // The readings after it are left open.
    EXPECT_EQ(out[1].rfind("1,0,0,1,1,", 0), 0u) << out[1];
    EXPECT_EQ(out[2].rfind("2,", 0), 0u) << out[2];
}

TEST(TarnoCli, ListShowsTheSimulatedInstruments) {
    const ProcessResult result = tarno({"--simulate", "list", "--format", "csv"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::vector<std::string> out = lines(result.out);
    // The header and three instruments.
    ASSERT_EQ(out.size(), 4u) << result.out;
    EXPECT_EQ(out[0], "id,vid,pid,product,manufacturer,port");
    EXPECT_EQ(out[1], "TS0001,0x40,0x60,Tarno,Mervalin,Com1");
    EXPECT_EQ(out[3], "TS0003,0x17,0x35,Tarno,Mervalin,Com3");
}

// Without simulation the list holds whatever is attached, often nothing: the
// CSV names its columns either way, and an empty table says so on stderr.
TEST(TarnoCli, AListOfRealInstrumentsNamesItsColumnsEvenWhenEmpty) {
    const ProcessResult csv = tarno({"--format", "csv", "list"});
    EXPECT_EQ(csv.exitStatus, 0) << csv.err;
    const std::vector<std::string> out = lines(csv.out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], "id,vid,pid,product,manufacturer,port");

    const ProcessResult table = tarno({"list"});
    EXPECT_EQ(table.exitStatus, 0) << table.err;
    // A header alone means that nothing is attached. Only then can the empty table, its message
    // and the empty JSON output be checked, so on a machine with an instrument this block is
    // skipped.
    if (out.size() == 1) {
        EXPECT_EQ(table.out, "");
        EXPECT_EQ(table.err, "no instrument found\n");
        EXPECT_EQ(tarno({"--format", "json", "list"}).out, "");
    }
}

TEST(TarnoCli, UsageErrorsExitWithTwo) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // Each message is searched for as a part of standard error, so text around it may change. The
    // cases with an empty --host or --serial make sure that an empty value is reported as missing,
    // even when --simulate is given as well.
    for (const Case& c :
         {Case{{"--simulate", "bogus"}, "unknown command 'bogus'"},
          Case{{"--simulate", "info", "--colour"}, "unknown option --colour"},
          Case{{"info"}, "choose an instrument"}, Case{{"--simulate", "pump"}, "'pump' takes 1 argument"},
          Case{{"--simulate", "pump", "fast"}, "SPEED must be a whole number from 0 to 4294967295"},
          Case{{"--simulate", "fetch", "--format", "xml"}, "--format must be"},
          Case{{"--host", "localhost", "info"}, "--host needs --port"},
          Case{{"--host", "", "--port", "5025", "info"}, "--host needs a value"},
          Case{{"--serial", "", "info"}, "--serial needs a value"},
          Case{{"--simulate", "--serial", "", "info"}, "--serial needs a value"}}) {
        const ProcessResult result = tarno(c.arguments);
        EXPECT_EQ(result.exitStatus, 2) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // Nothing may reach standard output, or a script reading it would take the error for data.
        EXPECT_TRUE(result.out.empty());
    }
}

TEST(TarnoCli, EveryCommandHasHelp) {
    const ProcessResult overview = tarno({"--help"});
    ASSERT_EQ(overview.exitStatus, 0);
    std::vector<std::string> commands;
    bool inCommands = false;
    for (const std::string& line : lines(overview.out)) {
        // The list runs from the heading to the next empty line. Each entry is indented by two
        // spaces and its name ends at the next space: in "  info  text" that space is at 6, so
        // substr(2, 4) gives "info".
        if (line == "Commands:")
            inCommands = true;
        else if (line.empty())
            inCommands = false;
        else if (inCommands)
            commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    // The order counts too, so a new command must be added here at the place where the help shows
    // it.
    EXPECT_EQ(commands, (std::vector<std::string>{"list", "info", "status", "warmup", "skip-warmup", "config",
                                                  "periphery", "tec", "network", "purge", "laser", "pump",
                                                  "pressure", "flow", "fetch", "measure"}));
    for (const std::string& command : commands) {
        // No connection option is passed, so help has to work without an instrument.
        const ProcessResult help = tarno({command, "--help"});
        EXPECT_EQ(help.exitStatus, 0) << command;
        EXPECT_EQ(help.out.rfind("usage: tarno [connection] " + command, 0), 0u) << help.out;
    }
}

TEST(TarnoCli, OpenFailureExitsWithThree) {
    // Nothing is expected to listen on port 1, so the connection attempt itself fails.
    const ProcessResult result = tarno({"--host", "127.0.0.1", "--port", "1", "info"});
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_NE(result.err.find("cannot connect to 127.0.0.1:1"), std::string::npos) << result.err;
}

TEST(TarnoCli, UnansweredCommandReportsTheFailureText) {
    // The simulated instrument does not answer the status query.
    const ProcessResult result = tarno({"--simulate", "status"});
    EXPECT_EQ(result.exitStatus, 1);
    // The text names the library call and its result code; the check after it looks for the cause.
    EXPECT_NE(result.err.find("TARNO_Status failed with -1: the exchange failed"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("(no reply within the time-out)"), std::string::npos) << result.err;
}

TEST(TarnoCli, MeasureRunsTheWholeProcedureAndEndsByItself) {
    // The limit is twice the default of the helper, as this run does not pass --skip-warmup.
    const ProcessResult result = tarno({"--simulate", "measure", "-n", "3", "--format", "csv"}, 120s);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::vector<std::string> out = lines(result.out);
    ASSERT_EQ(out.size(), 4u) << result.out;
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(out[i].rfind(std::to_string(i) + ",", 0), 0u) << out[i];
    // The resonance summary goes to standard error, which keeps the CSV on standard output to the
    // header and the records.
    EXPECT_NE(result.err.find("resonance: f_center 12500  FWH 0  Q 2100"), std::string::npos) << result.err;
}

TEST(TarnoCli, CtrlCEndsTheMeasurementCleanly) {
    // No -n is given, so no record count ends this run before the signal does.
    BackgroundProcess measure(TARNO_CLI_PATH, {"--simulate", "measure", "--skip-warmup", "--format", "csv"});
    EXPECT_EQ(measure.readLine(60s).rfind("counter,", 0), 0u);
    // Reading the first record before the signal is sent makes sure that the interrupt arrives
    // while records are streaming, not during the preparation.
    EXPECT_EQ(measure.readLine(10s).rfind("1,", 0), 0u);
    // 130 is 128 plus 2, the number of SIGINT.
    EXPECT_EQ(measure.stop(SIGINT, 10s), 130);  // the shell's status for SIGINT
}

}  // namespace
}  // namespace tarno::test

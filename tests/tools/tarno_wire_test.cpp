// The tarno tool against a scripted instrument that records every line it
// receives: what reaches the wire, and that the measurement procedure is
// ended on the instrument however the tool ends.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "scripted_instrument.h"
#include "support/process_runner.h"

namespace tarno::test {
namespace {

using namespace std::chrono_literals;

// Connection options go in front of the command word. In the usage tests a case that adds
// --simulate or --serial to them names a second connection and so provokes the error.
std::vector<std::string> connectionTo(const LoopbackPeer& peer) {
    return {"--host", "127.0.0.1", "--port", std::to_string(peer.port())};
}

// first is taken by value and serves as the result. The order counts: connection options come
// first, then the command and its own options.
std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The tool run through bash, so that a test can use pipes and redirections:
// shell is a command line in which "$@" stands for the tool and its arguments.
ProcessResult throughShell(const std::string& shell, const std::vector<std::string>& arguments,
                           std::chrono::milliseconds timeout = 60s) {
    // After -c and the command line, bash takes the next word as $0. The filler "bash" fills that
    // place, so that "$@" begins with the tool's path; without it the path would be lost to $0.
    std::vector<std::string> all = {"-c", shell, "bash", TARNO_CLI_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return runProcess("/bin/bash", all, timeout);
}

// A tool running in the background with its standard error kept in a file.
struct BackgroundTool {
    // exec replaces the shell with the tool, so a signal sent to the process reaches the tool and
    // not a bash around it. The file name travels in the $0 place, which keeps "$@" as the tool
    // and its arguments. Standard output is not redirected, so the test can read it line by line.
    explicit BackgroundTool(const std::vector<std::string>& arguments)
        : errorFile(::testing::TempDir() + "tarno_err_" + std::to_string(getpid()) + "_" +
                    std::to_string(++counter) + ".txt"),
          process("/bin/bash", joined({"-c", "exec \"$@\" 2>\"$0\"", errorFile, TARNO_CLI_PATH}, arguments)) {
    }
    // This body runs before the members are destroyed, so the file may go while the tool still has
    // it open. POSIX allows that.
    ~BackgroundTool() { std::remove(errorFile.c_str()); }
    // Reads the whole file anew, so the text grows from call to call while the tool runs. A file
    // that does not exist yet reads as empty.
    std::string errors() const {
        std::ifstream in(errorFile);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Together with the process id it makes the file name unique, both between tools of one test
    // run and between test programs running side by side.
    static inline int counter = 0;
    // Has to stay declared before process: members are initialised in the order of their
    // declaration, and the command line of process uses this name.
    std::string errorFile;
    BackgroundProcess process;
};

// Waits until the tool's standard error holds text.
bool waitForText(const BackgroundTool& tool, const std::string& text) {
    // 100 looks 50 ms apart, so it gives up after about 5 s.
    for (int i = 0; i < 100; ++i) {
        if (tool.errors().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Compares whole lines, parameters included; a command with different numbers does not count.
size_t countOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// Waits until the instrument has been asked for count data fetches.
bool waitForFetches(LoopbackPeer& instrument, size_t count) {
    for (int i = 0; i < 100; ++i) {
        if (countOf(instrument.lines(), "MEASure:FETChdata?") >= count) return true;
        // Waits for one line more than there are now instead of sleeping, so it goes on as soon as
        // something arrives. A line that is not a fetch just costs another round. At 100 ms a
        // round it gives up after about 10 s.
        instrument.waitForLines(instrument.lines().size() + 1, 100ms);
    }
    return false;
}

// The lines after the last data fetch: the procedure's end, in order.
std::vector<std::string> afterLastFetch(const std::vector<std::string>& lines) {
    // base() of a reverse iterator points one past the element found, here at the first line after
    // the last fetch: from FETChdata?, STOP, IDLE it leaves STOP, IDLE. Without any fetch,
    // rend().base() is begin() and all lines are returned.
    const auto last = std::find(lines.rbegin(), lines.rend(), "MEASure:FETChdata?");
    return std::vector<std::string>(last.base(), lines.end());
}

// Compared for equality, so the order counts and no further line may follow.
const std::vector<std::string> kProcedureEnd = {"MEASure:STOP", "MEASure:IDLE"};

// Uses the limits of the 32-bit types. A detour through float would show: 2147483647 has no exact
// float and would become 2147483648. The negative values also check that a leading minus is not
// read as an option.
TEST(TarnoWire, NumbersReachTheWireUnchanged) {
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    };
    for (const Case& c : {
             Case{{"purge", "start", "2147483647", "-2147483648", "100"},
                  "SENSor:PURGe 2147483647,-2147483648,100"},
             Case{{"pump", "4294967295"}, "SENSor:PUMPspeed 4294967295"},
             Case{{"pump", "0"}, "SENSor:PUMPspeed 0"},
             Case{{"laser", "start", "-12.5"}, "SENSor:STARtlaser -12.500"},
             Case{{"network", "set", "--dhcp", "1"}, "SYSTem:NEWDhcp 1"},
         }) {
        // A new instrument for each case, so that its record holds the lines of this run alone.
        auto instrument = scriptedInstrument(InstrumentScript{});
        const ProcessResult result =
            runProcess(TARNO_CLI_PATH, joined(connectionTo(*instrument), c.arguments));
        EXPECT_EQ(result.exitStatus, 0) << c.line << "\n" << result.err;
        // The list holds exactly one line, so connecting and disconnecting must send none of their
        // own.
        EXPECT_EQ(instrument->lines(), std::vector<std::string>{c.line});
    }
}

TEST(TarnoWire, NumbersOutOfTheirArgumentsRangeAreUsageErrorsAndNothingIsSent) {
    struct Case {
        std::vector<std::string> arguments;
        // Searched for as a part of standard error, which is why some cases give just the start of
        // the message.
        std::string message;
    };
    const std::string int32Range = "a whole number from -2147483648 to 2147483647";
    // Covers more than the words nan and inf: 1e40 and -1e39 are finite as double but beyond the
    // float limit of about 3.4e38.
    const std::string floatRange = "a finite number";
    // Eight fields with a trailing comma, so the text appended to it becomes field 9, the
    // whole-number one. There 3e9 is too large for 32 bits and 9.5 is not whole.
    const std::string ones = "1,1,1,1,1,1,1,1,";
    for (const Case& c : {
             Case{{"purge", "start", "99999999999", "700", "100"}, "FLOW must be " + int32Range},
             Case{{"purge", "start", "1", "4294967296", "100"}, "PRESSURE must be " + int32Range},
             Case{{"purge", "start", "1", "2", "-2147483649"}, "PUMP must be " + int32Range},
             Case{{"purge", "start", "1.5", "2", "3"}, "FLOW must be " + int32Range},
             Case{{"pump", "-1"}, "SPEED must be a whole number from 0 to 4294967295"},
             Case{{"pump", "4294967296"}, "SPEED must be a whole number from 0 to 4294967295"},
             Case{{"laser", "start", "1e40"}, "VALUE must be " + floatRange},
             Case{{"laser", "start", "nan"}, "VALUE must be " + floatRange},
             Case{{"laser", "start", "inf"}, "VALUE must be " + floatRange},
             Case{{"laser", "start", "-inf"}, "VALUE must be " + floatRange},
             Case{{"pressure", "-nan"}, "PRESSURE must be " + floatRange},
             Case{{"purge", "start", "1", "-infinity", "3"}, "PRESSURE must be " + int32Range},
             Case{{"pressure", "-1e39"}, "PRESSURE must be " + floatRange},
             Case{{"flow", "0x"}, "FLOW must be " + floatRange},
             Case{{"network", "set", "--dhcp", "2"}, "--dhcp must be a whole number from 0 to 1"},
             Case{{"measure", "--qtf-params", ones + "3e9"}, "--qtf-params field 9 must be " + int32Range},
             Case{{"measure", "--qtf-params", ones + "9.5"}, "--qtf-params field 9 must be " + int32Range},
             Case{{"measure", "--qtf-params", "1e39,1,1,1,1,1,1,1,1"},
                  "--qtf-params field 1 must be " + floatRange},
             Case{{"measure", "--qtf-params", "1,2"}, "--qtf-params takes 9 comma-separated numbers"},
             Case{{"measure", "--sweep-params", "0,0,0.5,0,0,0,0,0,0,0"}, "--sweep-params field 3 must be"},
             Case{{"measure", "--onpeak-params", "0,0,0,0,0,0,0,0,0,nan"},
                  "--onpeak-params field 10 must be"},
             Case{{"measure", "-n", "0"}, "-n must be a whole number from 1"},
             Case{{"fetch", "-n", "2.5"}, "-n must be a whole number from 1"},
             Case{{"info", "extra"}, "'info' takes 0 arguments"},
             Case{{"measure", "extra"}, "'measure' takes 0 arguments"},
             Case{{"network", "--address", "192,168,0,5,24"}, "'network show' takes no options"},
             Case{{"info", "--wait"}, "'info' does not take --wait"},
             Case{{"fetch", "--skip-warmup"}, "'fetch' does not take --skip-warmup"},
             Case{{"warmup", "-n", "2"}, "'warmup' does not take -n"},
             Case{{"--simulate", "info"}, "choose one connection"},
             Case{{"--serial", "/dev/null", "info"}, "choose one connection"},
         }) {
        auto instrument = scriptedInstrument(InstrumentScript{});
        const ProcessResult result =
            runProcess(TARNO_CLI_PATH, joined(connectionTo(*instrument), c.arguments));
        EXPECT_EQ(result.exitStatus, 2) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // Stronger than an empty record of lines: the arguments are checked before the tool
        // connects at all.
        EXPECT_EQ(instrument->connectionsAccepted(), 0u) << c.message;
    }
}

TEST(TarnoWire, ABadPortIsAUsageError) {
    // 100651 cut to 16 bits would be 35115, a usable port, so the range has to be checked before
    // any narrowing. "80x" checks for text after the number.
    for (const char* port : {"100651", "0", "-1", "80x", ""}) {
        const ProcessResult result =
            runProcess(TARNO_CLI_PATH, {"--host", "127.0.0.1", "--port", port, "info"});
        EXPECT_EQ(result.exitStatus, 2) << port;
        EXPECT_NE(result.err.find("--port must be a whole number from 1 to 65535"), std::string::npos)
            << result.err;
    }
}

// How a measurement run is brought to its end.
enum class Ending { Completion, Signal, ClosedPipe, FullDisk, FailedCall };

struct EndingCase {
    const char* name;
    Ending ending;
    // Read for Ending::Signal alone; the other cases put 0 here.
    int signal;
    // After a signal this is 128 plus its number, as shells report it: SIGINT is 2 and gives 130,
    // SIGTERM 15 gives 143, SIGHUP 1 gives 129.
    int exitStatus;
    const char* message;  // on standard error
};

// errors is returned separately because a background tool keeps its standard error in a file,
// while the other endings find it in the result.
ProcessResult runUntil(const EndingCase& c, const LoopbackPeer& instrument, std::string& errors) {
    // Has no -n, so the run goes on until something ends it; the cases that need a fixed count add
    // one.
    const std::vector<std::string> measure =
        joined(connectionTo(instrument), {"--format", "csv", "measure", "--skip-warmup"});
    switch (c.ending) {
        // Both endings run the same command. What makes one fail is the instrument's script, which
        // the caller has set up to refuse after the first fetch.
        case Ending::Completion:
        case Ending::FailedCall: {
            ProcessResult result = runProcess(TARNO_CLI_PATH, joined(measure, {"-n", "3"}));
            errors = result.err;
            return result;
        }
        case Ending::ClosedPipe: {
            // head leaves after two lines, and a later write of the tool meets a closed pipe. A
            // pipeline's own status is that of head, so PIPESTATUS[0], a bash feature, passes on
            // the tool's.
            ProcessResult result = throughShell("\"$@\" | head -n 2; exit ${PIPESTATUS[0]}", measure);
            errors = result.err;
            return result;
        }
        case Ending::FullDisk: {
            // On Linux, writes to /dev/full fail with "No space left on device", so no real disk
            // has to be filled.
            ProcessResult result = throughShell("\"$@\" >/dev/full", measure);
            errors = result.err;
            return result;
        }
        case Ending::Signal: {
            BackgroundTool tool(measure);
            ProcessResult result;
            // Reading the header and the first record makes sure that the measurement is running
            // when the signal comes. An earlier signal could end the tool before there is a
            // procedure to stop.
            result.out = tool.process.readLine(20s);
            result.out += "\n" + tool.process.readLine(10s);
            result.exitStatus = tool.process.stop(c.signal, 10s);
            errors = tool.errors();
            return result;
        }
    }
    // Each enumerator returns from its own case; this line gives the function a return value on
    // the path after the switch.
    return {};
}

TEST(TarnoWire, MeasureEndsTheProcedureOnTheInstrumentHoweverItEnds) {
    for (const EndingCase& c : {
             EndingCase{"completion", Ending::Completion, 0, 0, ""},
             EndingCase{"SIGINT", Ending::Signal, SIGINT, 130, "measurement stopped"},
             EndingCase{"SIGTERM", Ending::Signal, SIGTERM, 143, "measurement stopped"},
             EndingCase{"SIGHUP", Ending::Signal, SIGHUP, 129, "measurement stopped"},
             EndingCase{"closed output pipe", Ending::ClosedPipe, 0, 1,
                        "cannot write the output: Broken pipe"},
             EndingCase{"full disk", Ending::FullDisk, 0, 1, "cannot write the output: No space left"},
             EndingCase{"failed call", Ending::FailedCall, 0, 1, "TARNO_FetchData failed with -2"},
         }) {
        InstrumentScript script;
        // One good record, then a refusal: the fetch fails with -2 in the middle of a run, and the
        // procedure still has to be ended.
        if (c.ending == Ending::FailedCall) {
            script.fetchesBeforeFault = 1;
            script.faultReply = "ERROR busy";
        }
        auto instrument = scriptedInstrument(script);
        std::string errors;
        const ProcessResult result = runUntil(c, *instrument, errors);
        EXPECT_EQ(result.exitStatus, c.exitStatus) << c.name << "\n" << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.name << "\n" << errors;
        const std::vector<std::string> lines = instrument->lines();
        // Shows that the procedure was really started. The numbers are the parameters sent when no
        // options are given: zeros, with three decimals in the float fields.
        EXPECT_GE(countOf(lines, "MEASure:ONPEak 0,0.000,0.000,0,0.000,0,0,0,0,0.000"), 1u) << c.name;
        // The same end for each way out, a failed write or a refused fetch included.
        EXPECT_EQ(afterLastFetch(lines), kProcedureEnd) << c.name;
    }
}

// The procedure in the instrument's order with the parameters as given, each
// wait polled until the instrument reports 1, and the fit and the records
// printed as the library returned them.
TEST(TarnoWire, MeasureRunsTheProcedureInOrderAndPrintsWhatTheInstrumentAnswered) {
    InstrumentScript script;
    script.replies["MEASURE:QFIT?"] = "f_center=12500.75,FWH=3.5,Q=2100.25";
    script.values = {"19991.123", "-0.5"};
    // Fills the record up to the 20 value columns, v0 to v19, behind the two values that are
    // checked.
    script.values.resize(20, "0");
    // An atomic cannot be copied, but the responder that holds it may be. Behind a shared pointer,
    // copies of the responder count with the same number.
    auto busy = std::make_shared<std::atomic<int>>(0);
    PeerScript peerScript;
    peerScript.respond = [answer = respondAs(script), busy](const std::string& line) {
        // The number of polls to be answered 0 before the 1. The scan's 2 gives 0, 0, 1 and so
        // three polls; the sweep's 1 gives 0, 1 and so two.
        if (line.rfind("MEASure:QTFScan ", 0) == 0) *busy = 2;
        if (line.rfind("MEASure:PEAKsweep ", 0) == 0) *busy = 1;
        // The post-decrement leaves -1 behind after the 1 is given, which does no harm because the
        // next start sets the count again. This reply bypasses the script's answers, so it carries
        // its own line end.
        if (line == "MEASure:COMPlete?") return std::string((*busy)-- > 0 ? "0\r\n" : "1\r\n");
        // The two starting commands also get here: the lines above set the count for them and
        // leave the answer to the script.
        return answer(line);
    };
    LoopbackPeer instrument(peerScript);
    const ProcessResult result = runProcess(
        TARNO_CLI_PATH,
        joined(connectionTo(instrument),
               {"measure", "-n", "2", "--qtf-params", "1,2.5,3.25,4,5.5,6,7.75,8,9", "--sweep-params",
                "1.5,2.5,3,4,5,6,7,8,9,10", "--onpeak-params", "1,0.5,2,3,4.25,5,6,7,8,9.875"}));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // The repeated COMPlete? lines follow from the counts set above, and the two fetches from -n
    // 2. Nearly all parameters of a command differ from each other, so swapped fields would show.
    const std::vector<std::string> expected = {
        "SYSTem:WARMup?",
        "MEASure:QTFScan 1.000,2.500,3.250,4.000,5.500,6.000,7.750,8.000,9",
        "MEASure:COMPlete?",
        "MEASure:COMPlete?",
        "MEASure:COMPlete?",
        "MEASURE:QFIT?",
        "MEASure:PEAKsweep 1.500,2.500,3,4,5,6.000,7.000,8.000,9.000,10",
        "MEASure:COMPlete?",
        "MEASure:COMPlete?",
        "MEASure:ONPEak 1,0.500,2.000,3,4.250,5,6,7,8,9.875",
        "MEASure:FETChdata?",
        "MEASure:FETChdata?",
        "MEASure:STOP",
        "MEASure:IDLE",
    };
    EXPECT_EQ(instrument.lines(), expected);
    std::istringstream out(result.out);
    std::vector<std::string> printed;
    for (std::string line; std::getline(out, line);) printed.push_back(line);
    // The resonance, the column header and two records.
    ASSERT_EQ(printed.size(), 4u) << result.out;
    EXPECT_EQ(printed[0], "resonance: f_center 12500.75  FWH 3.5  Q 2100.25");
    for (size_t record = 1; record <= 2; ++record) {
        SCOPED_TRACE(record);
        // printed[0] is the resonance and printed[1] the header, so record 1 stands at printed[2].
        // The columns of this format are split at white space.
        std::istringstream row(printed[record + 1]);
        std::vector<std::string> cells;
        for (std::string cell; row >> cell;) cells.push_back(cell);
        // counter, timestamp_ms, state, status, aux_status, v0 to v19.
        ASSERT_EQ(cells.size(), 25u) << printed[record + 1];
        EXPECT_EQ(cells[0], std::to_string(record));
        EXPECT_EQ(cells[1], std::to_string(1000 * record));
        EXPECT_EQ(cells[2], "0");
        EXPECT_EQ(cells[3], "1");
        EXPECT_EQ(cells[4], "1");
        // Eight digits on purpose: a stream's default precision of six would print 19991.1.
        EXPECT_EQ(cells[5], "19991.123");
        EXPECT_EQ(cells[6], "-0.5");
    }
}

// The stalled fetch is cancelled: the stop does not wait for its 20 s.
TEST(TarnoWire, AnInterruptDuringAStalledFetchCancelsItAndStopsAtOnce) {
    InstrumentScript script;
    script.fetchesBeforeFault = 1;  // then silent
    auto instrument = scriptedInstrument(script);
    BackgroundTool tool(joined(connectionTo(*instrument), {"--format", "csv", "measure"}));
    // The header and record 1 have to be out, and the second fetch seen by the instrument, before
    // the signal is sent. Only then is the tool known to be inside the stalled call.
    EXPECT_EQ(tool.process.readLine(20s).rfind("counter,", 0), 0u);
    EXPECT_EQ(tool.process.readLine(10s).rfind("1,", 0), 0u);
    ASSERT_TRUE(waitForFetches(*instrument, 2));
    // 15 s is less than the 20 s the fetch would take, so a stop that waited for it would miss
    // this limit.
    EXPECT_EQ(tool.process.stop(SIGINT, 15s), 130);
    // The instrument is silent on fetches alone, so the connection must still carry the stop and
    // the idle after the cancelled call.
    EXPECT_EQ(afterLastFetch(instrument->lines()), kProcedureEnd);
    EXPECT_NE(tool.errors().find("stopping the measurement (interrupt again to quit at once)"),
              std::string::npos)
        << tool.errors();
}

TEST(TarnoWire, ASecondInterruptQuitsAtOnceAndSaysTheInstrumentMayStillMeasure) {
    InstrumentScript script;
    script.fetchesBeforeFault = 1;
    auto instrument = scriptedInstrument(script);
    BackgroundTool tool(joined(connectionTo(*instrument), {"--format", "csv", "measure"}));
    EXPECT_EQ(tool.process.readLine(20s).rfind("counter,", 0), 0u);
    EXPECT_EQ(tool.process.readLine(10s).rfind("1,", 0), 0u);
    ASSERT_TRUE(waitForFetches(*instrument, 2));
    // Sends the signal without waiting for the end, unlike stop(), because a second one has to
    // follow.
    tool.process.sendSignal(SIGINT);
    // The second signal has to wait until the first was handled. Two equal signals pending
    // together merge into one, and the tool would see a single interrupt.
    ASSERT_TRUE(waitForText(tool, "interrupt again"));
    // Well inside the 20 s the stalled fetch would take.
    EXPECT_EQ(tool.process.stop(SIGINT, 5s), 130);
    EXPECT_NE(tool.errors().find("quitting without stopping; the instrument may still be measuring"),
              std::string::npos)
        << tool.errors();
    // Checks the warning on the wire: the stop command was really not sent.
    EXPECT_EQ(countOf(instrument->lines(), "MEASure:STOP"), 0u);
}

// After a hang-up (on Windows: a closed console, which ends the process about
// 5 s later) the stop waits 1.5 s for its answer, not 20 s.
TEST(TarnoWire, AHangUpBoundsTheStopSoThatTheToolEndsInTime) {
    InstrumentScript script;
    script.fetchesBeforeFault = 1;
    script.replies["MEASure:STOP"] = "";  // never answered
    auto instrument = scriptedInstrument(script);
    BackgroundTool tool(joined(connectionTo(*instrument), {"--format", "csv", "measure"}));
    EXPECT_EQ(tool.process.readLine(20s).rfind("counter,", 0), 0u);
    EXPECT_EQ(tool.process.readLine(10s).rfind("1,", 0), 0u);
    ASSERT_TRUE(waitForFetches(*instrument, 2));
    // As with an interrupt the stalled fetch is cancelled, but here the stop gets no answer
    // either. Waiting the full 20 s for it would exceed this limit.
    EXPECT_EQ(tool.process.stop(SIGHUP, 15s), 129);
    // No IDLE follows: after an unanswered stop the tool sends nothing more.
    EXPECT_EQ(afterLastFetch(instrument->lines()), std::vector<std::string>{"MEASure:STOP"});
    EXPECT_NE(tool.errors().find("the instrument may still be measuring"), std::string::npos)
        << tool.errors();
}

TEST(TarnoWire, AStopThatTimesOutSaysTheInstrumentMayStillMeasure) {
    InstrumentScript script;
    script.replies["MEASure:STOP"] = "";  // never answered
    auto instrument = scriptedInstrument(script);
    // No signal here: the run ends by itself after one record, so the stop has its ordinary
    // time-out. The process limit has to outlast that.
    const ProcessResult result = runProcess(
        TARNO_CLI_PATH, joined(connectionTo(*instrument), {"--format", "csv", "measure", "-n", "1"}));
    // The record was fetched and printed, yet a stop that fails makes the whole run a failure.
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    // -1 stands for the missing answer; a refusal by the instrument would give -2.
    EXPECT_NE(result.err.find("TARNO_Stop failed with -1"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("the instrument may still be measuring"), std::string::npos) << result.err;
    EXPECT_EQ(afterLastFetch(instrument->lines()), std::vector<std::string>{"MEASure:STOP"});
}

}  // namespace
}  // namespace tarno::test

// What the tarno tool prints: every digit of a reading, texts from the
// instrument made harmless, every failed write and every failed item seen.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "scripted_instrument.h"
#include "support/process_runner.h"

namespace tarno::test {
namespace {

using namespace std::chrono_literals;

// Runs the tool over loopback TCP against an instrument that the test itself scripts, and checks
// what the tool prints in each format and on standard error. A test fills an InstrumentScript,
// starts the instrument from it and then runs the tool, so replies have to be set before
// scriptedInstrument() is called. The instrument object must stay alive until the last run that
// uses it. tarnoAgainst() supplies the connection options; tests that need a shell, a terminal or
// an unreachable address build the command themselves.
ProcessResult tarnoAgainst(const LoopbackPeer& instrument, std::vector<std::string> arguments) {
    // The connection options come first, so a "--" among the caller's arguments cannot turn them
    // into operands.
    std::vector<std::string> all = {"--host", "127.0.0.1", "--port", std::to_string(instrument.port())};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return runProcess(TARNO_CLI_PATH, all);
}

// The newline that ends the output adds no empty entry, so a header and one record count as two
// lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

TEST(TarnoOutput, ReadingsKeepEveryDigitInEachFormat) {
    InstrumentScript script;
    // These values need more than six significant digits or lie at the edge of a range: printed
    // with six digits, 1234567 would become 1.23457e+06. 16777216 is 2 to the power of 24, and
    // 3.4028235e38 is the largest finite float.
    script.values = {"1234567", "19991.123", "0.1", "-0.000123", "3.4028235e38", "16777216"};
    // Fills the record up to 20 readings. The first of these zeros is the ",0," that follows the
    // digits in the CSV check.
    script.values.resize(20, "0");
    auto instrument = scriptedInstrument(script);
    // The exponent is printed with its sign, so e38 in the script comes out as e+38.
    const std::string digits = "1234567,19991.123,0.1,-0.000123,3.4028235e+38,16777216";

    const ProcessResult csv = tarnoAgainst(*instrument, {"--format", "csv", "fetch"});
    EXPECT_EQ(csv.exitStatus, 0) << csv.err;
    ASSERT_EQ(lines(csv.out).size(), 2u) << csv.out;
    // Counter 1, timestamp 1000, state 0, status 1 and aux_status 1 come before the readings. The
    // ",0," at the end makes sure that no further digit follows 16777216.
    EXPECT_EQ(lines(csv.out)[1].rfind("1,1000,0,1,1," + digits + ",0,", 0), 0u) << csv.out;

    const ProcessResult json = tarnoAgainst(*instrument, {"--format", "json", "fetch"});
    EXPECT_EQ(json.exitStatus, 0) << json.err;
    EXPECT_NE(json.out.find("\"v0\": 1234567, \"v1\": 19991.123, \"v2\": 0.1, \"v3\": -0.000123, "
                            "\"v4\": 3.4028235e+38, \"v5\": 16777216,"),
              std::string::npos)
        << json.out;

    const ProcessResult table = tarnoAgainst(*instrument, {"fetch"});
    EXPECT_EQ(table.exitStatus, 0) << table.err;
    // The spaces on both sides pin the whole number, so a shortened or a longer one would not
    // match.
    EXPECT_NE(table.out.find("  19991.123  "), std::string::npos) << table.out;
}

TEST(TarnoOutput, ControlCharactersFromTheInstrumentCannotReachTheTerminal) {
    InstrumentScript script;
    // The reply separates its fields with commas, so the control sequences placed in the values
    // must not contain one. They start with the escape byte 0x1b, and the title sequence ends with
    // the bell byte 0x07.
    script.replies["SYSTEM:Info?"] =
        "serial_number=\x1b]0;owned\x07,production_string=\x1b[2J\x1b[31mred,manufacture_string=a\\b,"
        "firmware_revision=f,hardware_revision=h,calibration_date=d,connection_status=Ethnet,"
        "warm_up_status=YES";
    script.replies["SYSTem:CONFig? title"] = "\x1b]2;x\x07";
    script.replies["SYSTem:CONFig? refused"] = "ERROR \x1b]0;owned\x07";
    auto instrument = scriptedInstrument(script);

    const ProcessResult table = tarnoAgainst(*instrument, {"info"});
    EXPECT_EQ(table.exitStatus, 0) << table.err;
    // First the raw bytes must be absent, then the checks below look for their visible form: the
    // one byte 0x1b becomes the four characters \x1b.
    EXPECT_EQ(table.out.find('\x1b'), std::string::npos) << table.out;
    EXPECT_EQ(table.out.find('\x07'), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("serial_number       \\x1b]0;owned\\x07\n"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("production_string   \\x1b[2J\\x1b[31mred\n"), std::string::npos) << table.out;
    // A backslash from the instrument is doubled in the table, so it cannot be mistaken for the
    // start of an escaped byte.
    EXPECT_NE(table.out.find("manufacture_string  a\\\\b\n"), std::string::npos) << table.out;

    const ProcessResult csv = tarnoAgainst(*instrument, {"--format", "csv", "config", "title"});
    EXPECT_EQ(csv.exitStatus, 0) << csv.err;
    // In CSV the bytes stay as they were received, inside a quoted field.
    EXPECT_EQ(csv.out, "name,value\ntitle,\"\x1b]2;x\x07\"\n");

    const ProcessResult json = tarnoAgainst(*instrument, {"--format", "json", "config", "title"});
    EXPECT_EQ(json.out, "{\"title\": \"\\u001b]2;x\\u0007\"}\n");

    // A refused reply reaches standard error inside its failure text.
    const ProcessResult refused = tarnoAgainst(*instrument, {"config", "refused"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.err.find('\x1b'), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find('\x07'), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("ERROR \\x1b]0;owned\\x07\n"), std::string::npos) << refused.err;
}

// JSON is UTF-8: well-formed sequences pass unchanged, any other byte becomes
// the code point of its number.
TEST(TarnoOutput, BytesThatAreNotUtf8KeepTheJsonValid) {
    // json holds the text expected between the quotes of the output. Where it has a doubled
    // backslash, the tool must print one backslash and the code as plain characters.
    struct Case {
        std::string reply;
        std::string json;
    };
    const Case cases[] = {
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\xac", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\xac"},
        {"Lat\xe9in-1 \xff", "Lat\\u00e9in-1 \\u00ff"},
        {"cut \xe2\x82", "cut \\u00e2\\u0082"},               // a sequence cut short
        {"over \xc0\xaf", "over \\u00c0\\u00af"},             // an overlong form
        {"half \xed\xa0\x80", "half \\u00ed\\u00a0\\u0080"},  // a surrogate
        {"high \xf4\x90\x80\x80", "high \\u00f4\\u0090\\u0080\\u0080"},
    };
    // Each case starts an instrument of its own, because the reply is fixed in the script before
    // the start.
    for (const Case& c : cases) {
        InstrumentScript script;
        script.replies["SYSTem:CONFig? title"] = c.reply;
        auto instrument = scriptedInstrument(script);
        const ProcessResult json = tarnoAgainst(*instrument, {"--format", "json", "config", "title"});
        EXPECT_EQ(json.exitStatus, 0) << json.err;
        EXPECT_EQ(json.out, "{\"title\": \"" + c.json + "\"}\n") << c.reply;
    }
}

TEST(TarnoOutput, AFailedWriteIsAnError) {
    auto instrument = scriptedInstrument(InstrumentScript{});
    const std::string tool = TARNO_CLI_PATH;
    const std::string connection = " --host 127.0.0.1 --port " + std::to_string(instrument->port());
    // The commands cover a table, streamed CSV records, JSON and the version text, so a write
    // error has to be noticed for each kind of output.
    for (const std::string command :
         {"info", "--format csv fetch -n 2", "--format json tec laser", "--version"}) {
        // Every write to /dev/full fails for lack of space. The redirection needs a shell, and it
        // covers standard output only, so the message can still be read from standard error. With
        // buffered output the failure may first show at the final flush.
        const ProcessResult result =
            runProcess("/bin/sh", {"-c", tool + connection + " " + command + " >/dev/full"});
        EXPECT_EQ(result.exitStatus, 1) << command;
        EXPECT_NE(result.err.find("tarno: cannot write the output: No space left on device"),
                  std::string::npos)
            << command << ": " << result.err;
    }
}

TEST(TarnoOutput, SeveralItemsPrintEverySuccessAndReportEachFailure) {
    InstrumentScript script;
    script.replies["MEASure:TECAdm?"] = "ERROR no such controller";
    // Both values carry the same name, so they can be told apart only by position: 1.5 becomes
    // tube_1 and -2.25 becomes tube_2.
    script.replies["MEASure:TECTube?"] = "a=1.5,a=-2.25";
    script.replies["SYSTem:CONFig? speed"] = "50";
    script.replies["SYSTem:CONFig? nosuch"] = "ERROR unknown key";
    script.replies["SYSTem:CONFig? span"] = "20";
    auto instrument = scriptedInstrument(script);

    const ProcessResult tec = tarnoAgainst(*instrument, {"--format", "csv", "tec"});
    EXPECT_EQ(tec.exitStatus, 1);
    // The refused controller leaves no row, while the items before and after it are printed. The
    // script sets no reply for the laser rows, so their values come from the scripted instrument
    // itself.
    EXPECT_EQ(tec.out, "name,value\nlaser_1,20\nlaser_2,0\ntube_1,1.5\ntube_2,-2.25\n");
    EXPECT_NE(tec.err.find("TARNO_TEC_Adm failed with -2"), std::string::npos) << tec.err;
    EXPECT_NE(tec.err.find("ERROR no such controller"), std::string::npos) << tec.err;

    // The refused key stands in the middle: span can appear in the output only if the tool goes on
    // after the failure.
    const ProcessResult config =
        tarnoAgainst(*instrument, {"--format", "csv", "config", "speed", "nosuch", "span"});
    EXPECT_EQ(config.exitStatus, 1);
    EXPECT_EQ(config.out, "name,value\nspeed,50\nspan,20\n");
    EXPECT_NE(config.err.find("TARNO_GetConfig(\"nosuch\") failed with -2"), std::string::npos) << config.err;

    // The same keys without the refused one give status 0, which ties the status 1 above to that
    // key alone.
    const ProcessResult allGood = tarnoAgainst(*instrument, {"--format", "csv", "config", "speed", "span"});
    EXPECT_EQ(allGood.exitStatus, 0) << allGood.err;
}

TEST(TarnoOutput, ALongRefusedReplyIsShownWholeInItsFailureText) {
    // The reply is 8006 bytes long, so a cut at a smaller fixed buffer size would show.
    const std::string reply = "ERROR " + std::string(8000, 'x');
    InstrumentScript script;
    script.replies["SYSTem:CONFig? long"] = reply;
    auto instrument = scriptedInstrument(script);
    const ProcessResult result = tarnoAgainst(*instrument, {"config", "long"});
    EXPECT_EQ(result.exitStatus, 1);
    // The newline directly after the reply makes sure that its end is there and that nothing is
    // appended to it.
    EXPECT_NE(result.err.find("Received message is: " + reply + "\n"), std::string::npos) << result.err;
}

TEST(TarnoOutput, AConnectionThatCannotBeMadeSaysWhy) {
    struct Case {
        const char* host;
        const char* port;
        const char* reason;
    };
    // The first host answers but has no listener on port 1; the second uses .invalid, a top-level
    // domain reserved so that it never resolves. Both end with status 3, and only the reason
    // differs.
    for (const Case& c :
         {Case{"127.0.0.1", "1", "cannot connect to 127.0.0.1:1: connection refused"},
          Case{"nosuch.invalid", "5025", "cannot connect to nosuch.invalid:5025: name not found"}}) {
        const ProcessResult result = runProcess(TARNO_CLI_PATH, {"--host", c.host, "--port", c.port, "info"});
        EXPECT_EQ(result.exitStatus, 3);
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    }
}

TEST(TarnoOutput, VersionAndTheEndOfOptions) {
    const ProcessResult version = runProcess(TARNO_CLI_PATH, {"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out.rfind("tarno ", 0), 0u) << version.out;
    // The prefix and a newline alone would be 7 characters, so a longer output must hold a
    // version.
    EXPECT_GT(version.out.size(), std::string("tarno \n").size());

    InstrumentScript script;
    script.replies["SYSTem:CONFig? --n"] = "7";
    auto instrument = scriptedInstrument(script);
    // After "--" the tool takes --n as the name of a key. The last run of this test leaves "--"
    // out, and the same word becomes an unknown option.
    const ProcessResult ended = tarnoAgainst(*instrument, {"--format", "csv", "config", "--", "--n"});
    EXPECT_EQ(ended.exitStatus, 0) << ended.err;
    EXPECT_EQ(ended.out, "name,value\n--n,7\n");
    // The instrument received exactly one line, so the key arrives unchanged and the tool sends no
    // other command around it.
    EXPECT_EQ(instrument->lines(), std::vector<std::string>{"SYSTem:CONFig? --n"});

    const ProcessResult unknown = tarnoAgainst(*instrument, {"config", "--n"});
    EXPECT_EQ(unknown.exitStatus, 2);
    EXPECT_NE(unknown.err.find("unknown option --n"), std::string::npos);
}

TEST(TarnoOutput, OnATerminalTheToolSaysWhereItConnectsAndBarsFollowTheInstrument) {
    InstrumentScript script;
    script.busyPolls = 4;  // the scan takes as long as the instrument says, not a fixed time
    auto instrument = scriptedInstrument(script);
    const std::string where = "127.0.0.1:" + std::to_string(instrument->port());
    // script(1) takes the command after -c as a single string, so the arguments are joined here
    // instead of passed as a list. With -e it returns the exit status of the tool.
    const std::string command = std::string(TARNO_CLI_PATH) + " --host 127.0.0.1 --port " +
                                std::to_string(instrument->port()) + " --format csv measure -n 1";
    // script(1) runs the tool on a pseudo-terminal.
    const ProcessResult result = runProcess("/usr/bin/script", {"-qec", command, "/dev/null"});
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    // On the pseudo-terminal both output streams of the tool arrive together, so its progress
    // messages are looked for in out.
    EXPECT_NE(result.out.find("connecting to " + where + "..."), std::string::npos) << result.out;
    std::vector<std::string> scanFrames;
    std::istringstream frames(result.out);
    // The bar redraws its line with a carriage return, so splitting at '\r' gives one piece for
    // each drawing.
    for (std::string frame; std::getline(frames, frame, '\r');) {
        if (frame.rfind("QTF scan", 0) == 0) scanFrames.push_back(frame);
    }
    // Four busy answers and the finished state make at least five frames. The loop and the
    // comparison of frames 1 and 2 below rely on this.
    ASSERT_GE(scanFrames.size(), 5u) << result.out;
    // The bound leaves out the last frame, which shows the finished bar and is checked separately.
    for (size_t i = 0; i + 1 < scanFrames.size(); ++i) {
        // Busy: a moving marker, no share of a length that is not known.
        EXPECT_NE(scanFrames[i].find("<=>"), std::string::npos) << scanFrames[i];
        EXPECT_EQ(scanFrames[i].find('#'), std::string::npos) << scanFrames[i];
    }
    EXPECT_NE(scanFrames.back().find("[" + std::string(30, '#') + "]"), std::string::npos)
        << scanFrames.back();
    EXPECT_NE(scanFrames.back().find("done"), std::string::npos) << scanFrames.back();
    // The marker stands at different columns in two busy frames, so it moves.
    EXPECT_NE(scanFrames[1].find("<=>"), scanFrames[2].find("<=>"));
}

}  // namespace
}  // namespace tarno::test

// tarno-sim against clients that hold their connections without finishing a
// line (idle ones, slowloris ones), and how it reports the clients it
// refuses.

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "scenario_server.h"
#include "support/raw_tcp_client.h"

namespace tarno::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// tarno-sim with the given options on a free port, its standard error into
// a file.
class LimitedServer {
public:
    // The server's standard error goes to a file of its own, created empty, so standard output
    // carries the line that names the port.
    explicit LimitedServer(const std::vector<std::string>& options)
        : errors_(""), process_("/bin/bash", arguments(options, errors_.path())) {
        const std::string line = process_.readLine(10s);
        const std::string prefix = "listening on 127.0.0.1:";
        // When the first line is not the expected one, port_ stays 0, which the tests check before
        // they use the server.
        if (line.rfind(prefix, 0) == 0) port_ = std::stoi(line.substr(prefix.size()));
    }
    int port() const { return port_; }
    std::unique_ptr<RawTcpClient> client() const {
        return std::make_unique<RawTcpClient>("127.0.0.1", port_);
    }
    // Stops the server and gives what it wrote to standard error.
    std::string stopAndReadErrors() {
        process_.stop(SIGTERM);
        std::ifstream file(errors_.path());
        return std::string((std::istreambuf_iterator<char>(file)), {});
    }

private:
    static std::vector<std::string> arguments(const std::vector<std::string>& options,
                                              const std::string& errors) {
        // Bash takes the program path as $0 and the options as "$@", so each option, even an empty
        // one, reaches tarno-sim as one argument. Because exec replaces the shell, the SIGTERM
        // sent on stopping goes to tarno-sim itself.
        std::vector<std::string> all = {"-c", "exec \"$0\" --port 0 \"$@\" 2>\"" + errors + "\"",
                                        TARNO_SIM_PATH};
        all.insert(all.end(), options.begin(), options.end());
        return all;
    }
    // Declared before process_ because its path is part of the command line; it is also destroyed
    // after it, so the file outlives the process object.
    TextFile errors_;
    BackgroundProcess process_;
    int port_ = 0;
};

// One speed query answered within limit, retried while the server frees a
// place.
bool servesANewClient(const LimitedServer& server) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        auto client = server.client();
        // Connecting alone proves nothing, since a refused client may connect and then be closed;
        // only the reply shows that a place was free.
        if (client->connected() && client->send("SYSTem:CONFig? speed\r\n") &&
            client->readLines(1, 1s) == "50\r\n")
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

TEST(TarnoSimLimits, IdleClientsAreDisconnectedAndTheirPlacesTakenAgain) {
    // The two clients below fill both places, so the new client at the end can be served only once
    // one has been given back.
    LimitedServer server({"--max-connections", "2", "--idle-timeout", "1"});
    ASSERT_GT(server.port(), 0);
    auto silent = server.client();
    auto answered = server.client();
    ASSERT_TRUE(answered->send("SYSTem:CONFig? speed\r\n"));
    EXPECT_EQ(answered->readLines(1, 5s), "50\r\n");
    // Taken after the reply has arrived, a little later than the server sent it, so the lower
    // bound below is half the one-second time-out.
    const Clock::time_point lastReply = Clock::now();
    for (auto* client : {silent.get(), answered.get()}) {
        bool closed = false;
        client->readUntilClosed(20s, closed);
        EXPECT_TRUE(closed);
    }
    // Not at once: an idle time after the reply.
    EXPECT_GE(Clock::now() - lastReply, 500ms);
    EXPECT_TRUE(servesANewClient(server));
}

TEST(TarnoSimLimits, AClientThatKeepsTalkingIsNotIdleAndWithoutTheOptionNoneIs) {
    {
        // Talking for longer than the idle time-out, in short gaps.
        LimitedServer server({"--idle-timeout", "2"});
        ASSERT_GT(server.port(), 0);
        auto client = server.client();
        // Twelve rounds with 300 ms pauses last at least 3.6 s, well past the 2 s time-out, while
        // each pause stays far below it.
        for (int i = 0; i < 12; ++i) {
            ASSERT_TRUE(client->send("SYSTem:CONFig? span\r\n"));
            ASSERT_EQ(client->readLines(1, 5s), "20\r\n") << "query " << i;
            std::this_thread::sleep_for(300ms);
        }
    }
    LimitedServer server({});
    ASSERT_GT(server.port(), 0);
    auto silent = server.client();
    bool closed = false;
    // Here the wait is expected to run out with closed still false; the query after it shows that
    // the connection also still works.
    silent->readUntilClosed(2500ms, closed);
    EXPECT_FALSE(closed);
    ASSERT_TRUE(silent->send("SYSTem:CONFig? span\r\n"));
    EXPECT_EQ(silent->readLines(1, 5s), "20\r\n");
}

// A byte every 300 ms, never a line end: the line time-out ends it, though
// the client is never idle for long.
TEST(TarnoSimLimits, ALineNotCompletedInTimeEndsTheConnection) {
    LimitedServer server({"--max-connections", "1", "--line-timeout", "1", "--idle-timeout", "30"});
    ASSERT_GT(server.port(), 0);
    auto slow = server.client();
    // One send holds a whole line and the start of the next. The reply to the first shows the
    // server is reading, and "SY" leaves it with an unfinished line.
    ASSERT_TRUE(slow->send("SYSTem:CONFig? speed\r\nSY"));
    EXPECT_EQ(slow->readLines(1, 5s), "50\r\n");
    const Clock::time_point start = Clock::now();
    bool closed = false;
    // At most 60 waits of 300 ms, about 18 s, so the 30 s idle time-out cannot be what ends the
    // connection. The result of send is ignored because the server may close between two rounds.
    for (int i = 0; i < 60 && !closed; ++i) {
        slow->send("S");
        slow->readUntilClosed(300ms, closed);
    }
    EXPECT_TRUE(closed);
    EXPECT_GE(Clock::now() - start, 500ms);
    EXPECT_TRUE(servesANewClient(server));
}

TEST(TarnoSimLimits, ALineCompletedWithinTheLineTimeOutIsAnswered) {
    for (const char* limit : {"5", "0"}) {  // 0: no limit
        SCOPED_TRACE(limit);
        LimitedServer server({"--line-timeout", limit});
        ASSERT_GT(server.port(), 0);
        auto client = server.client();
        // About 1.3 s for the line, in pieces.
        const std::string line = "SYSTem:CONFig? speed\r\n";
        // The 22 characters go out as 11 pairs; the last pair is the line end, sent after ten
        // pauses, 1.2 s or more after the first.
        for (size_t k = 0; k < line.size(); k += 2) {
            ASSERT_TRUE(client->send(line.substr(k, 2)));
            std::this_thread::sleep_for(120ms);
        }
        EXPECT_EQ(client->readLines(1, 5s), "50\r\n");
    }
}

TEST(TarnoSimLimits, ABadTimeOutIsAUsageError) {
    for (const std::string option : {"--idle-timeout", "--line-timeout"}) {
        // Below the range, not a number, a number with trailing text, one above the upper limit,
        // and empty.
        for (const char* value : {"-1", "x", "1s", "86401", ""}) {
            const ProcessResult result = runProcess(TARNO_SIM_PATH, {option, value}, 20s);
            EXPECT_EQ(result.exitStatus, 2) << option << " " << value;
            EXPECT_EQ(result.err, "tarno-sim: " + option + " must be a number of seconds from 0 to 86400\n")
                << option << " " << value;
        }
    }
}

// Refusals said at once for the first, then at most once a second with
// their count: every refusal counted, in few lines.
TEST(TarnoSimLimits, RefusedConnectionsAreReportedAtMostOnceASecondWithTheirCount) {
    LimitedServer server({"--max-connections", "1"});
    ASSERT_GT(server.port(), 0);
    auto holder = server.client();
    ASSERT_TRUE(holder->send("SYSTem:CONFig? speed\r\n"));
    // The reply proves that the holder has the only place before the others connect; otherwise one
    // of them could take it and the count would be short.
    ASSERT_EQ(holder->readLines(1, 5s), "50\r\n");
    constexpr int kRefused = 200;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kRefused; ++i) {
        auto refused = server.client();
        bool closed = false;
        // Waiting for each close before the next client connects ensures that all 200 were turned
        // away by the time the server is stopped.
        refused->readUntilClosed(5s, closed);
        ASSERT_TRUE(closed) << "client " << i;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The total can match only if refusals not yet reported when the server is stopped are written
    // before it exits.
    const std::string errors = server.stopAndReadErrors();
    const std::string one = "tarno-sim: connection refused: already serving 1 connections";
    const std::string prefix = "tarno-sim: ", suffix = " connections refused: already serving 1 connections";
    int lines = 0, counted = 0;
    std::istringstream stream(errors);
    for (std::string line; std::getline(stream, line); ++lines) {
        // The length check comes first so that at least one character lies between prefix and
        // suffix and the subtraction below cannot wrap. A line with "57" between them gives number
        // "57".
        const bool framed = line.size() > prefix.size() + suffix.size() && line.rfind(prefix, 0) == 0 &&
                            line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
        const std::string number =
            framed ? line.substr(prefix.size(), line.size() - prefix.size() - suffix.size()) : std::string();
        if (line == one) {
            counted += 1;
        } else if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) {
            counted += std::stoi(number);
        } else {
            ADD_FAILURE() << "unexpected line: " << line;
        }
    }
    EXPECT_EQ(counted, kRefused) << errors;
    EXPECT_GE(lines, 1);
    // Allows one line at once, one for each full second and one at the stop: a run of 2.7 s may
    // give up to 4 lines.
    EXPECT_LE(lines, static_cast<int>(seconds) + 2) << errors;
    EXPECT_EQ(errors.rfind("tarno-sim: connection refused: already serving 1 connections\n", 0), 0u)
        << errors;
}

}  // namespace
}  // namespace tarno::test

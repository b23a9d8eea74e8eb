// tarno-sim against plain TCP clients that behave as generic clients and
// misbehaving ones do: half-closing, never reading, resetting, too many.

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "support/process_runner.h"
#include "support/process_usage.h"
#include "support/raw_tcp_client.h"

namespace tarno::test {
namespace {

using namespace std::chrono_literals;

// A tarno-sim process and the address it reports.
struct SimServer {
    explicit SimServer(const std::vector<std::string>& arguments, const std::string& program = TARNO_SIM_PATH)
        : process(program, arguments) {
        const std::string line = process.readLine(10s);
        const std::string prefix = "listening on ";
        // The last colon is the one before the port, as an IPv6 address has colons of its own:
        // "[::1]:5025" is split before 5025, and the brackets are removed below.
        const size_t colon = line.rfind(':');
        if (line.rfind(prefix, 0) != 0 || colon == std::string::npos) return;
        address = line.substr(prefix.size(), colon - prefix.size());
        if (address.size() > 2 && address.front() == '[') address = address.substr(1, address.size() - 2);
        port = std::stoi(line.substr(colon + 1));
    }
    // Each call makes a new client for the reported address.
    std::unique_ptr<RawTcpClient> client() const { return std::make_unique<RawTcpClient>(address, port); }
    BackgroundProcess process;
    std::string address;
    int port = 0;
};

// Returns only lines that ended with CR LF, without those two bytes. An unfinished tail is
// dropped: "50\r\n20\r\nf_" gives "50" and "20".
std::vector<std::string> replyLines(const std::string& bytes) {
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(bytes.substr(start, end - start));
    }
    return lines;
}

// One identity query answered within limit.
bool answersIdentity(const SimServer& server, std::chrono::milliseconds limit = 5s) {
    auto client = server.client();
    // A failed connection gives false instead of a test failure, so that the retry loops below can
    // call this until the server has room again.
    if (!client->connected() || !client->send("SYSTEM:Info?\r\n")) return false;
    return client->readLines(1, limit).rfind("serial_number=TS0001,", 0) == 0;
}

TEST(TarnoSimClients, AHalfClosingClientGetsEveryReplyThenTheEnd) {
    // Port 0 lets the system choose a free port, so test runs side by side do not collide.
    SimServer server({"--port", "0"});
    ASSERT_GT(server.port, 0);
    // Repeated because a reply lost in a race between answering and closing might show in only
    // some of the runs.
    for (int run = 0; run < 20; ++run) {
        auto client = server.client();
        ASSERT_TRUE(client->connected());
        // Six finished lines and one unfinished line are sent, but five replies are expected: "not
        // a command" and the last piece, which has no line end, get none.
        ASSERT_TRUE(
            client->send("SYSTem:CONFig? speed\r\nSYSTEM:Info?\r\nnot a command\r\nSYSTem:WARMup?\r\n"
                         "SYSTEM:Info?\r\nSYSTem:CONFig? span\r\nSYSTem:CONFig? spa"));
        // The server now sees the end of the input while it may still owe replies. The receiving
        // side stays open to collect them.
        client->shutdownSending();
        bool closed = false;
        const std::vector<std::string> lines = replyLines(client->readUntilClosed(10s, closed));
        EXPECT_TRUE(closed) << "run " << run;
        ASSERT_EQ(lines.size(), 5u) << "run " << run;
        EXPECT_EQ(lines[0], "50");
        EXPECT_EQ(lines[1].rfind("serial_number=TS0001,", 0), 0u) << lines[1];
        // The time left changes from run to run, so only its characters are checked.
        EXPECT_EQ(lines[2].find_first_not_of("0123456789-"), std::string::npos) << lines[2];
        EXPECT_EQ(lines[3], lines[1]);
        EXPECT_EQ(lines[4], "20");
    }
}

TEST(TarnoSimClients, LinesWithoutAReplyOrTooLongHoldUpNoLaterLine) {
    SimServer server({"--port", "0"});
    ASSERT_GT(server.port, 0);
    auto client = server.client();
    ASSERT_TRUE(client->connected());
    // The simulator drops a line over 1022 bytes; a line that was not
    // counted as handled would hold the connection for half a minute.
    const auto tooLong = [](size_t length) { return "SYSTEM:Open" + std::string(length - 11, 'x') + "\r\n"; };
    // tooLong(n) makes a line of exactly n bytes before its line end: "SYSTEM:Open" has 11 bytes,
    // so 1023, the first length over the limit, takes 1012 times "x". The three long lines, the
    // ISDAta query and the empty line get no reply, which leaves 50, 20 and the fit result from
    // this send.
    ASSERT_TRUE(client->send("SYSTem:CONFig? speed\r\n" + tooLong(1023) + "SYSTem:CONFig? span\r\n" +
                             tooLong(1024) + "MEASure:ISDAta?\r\n\r\n" + tooLong(9000) +
                             "MEASURE:QFIT?\r\n"));
    // A line split across writes is answered once it is whole.
    ASSERT_TRUE(client->send("SYSTem:CON"));
    // The pause lets the two halves of the command arrive apart, so the server has to keep the
    // first until the rest comes.
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(client->send("Fig? speed\r\nSYSTem:CONFig? spa"));
    client->shutdownSending();
    bool closed = false;
    const std::vector<std::string> lines = replyLines(client->readUntilClosed(10s, closed));
    EXPECT_TRUE(closed);
    EXPECT_EQ(lines, (std::vector<std::string>{"50", "20", "f_center=12500,FWH=0,Q=2100", "50"}));
}

TEST(TarnoSimClients, AClientThatNeverReadsIsNotQueuedWithoutBound) {
    SimServer server({"--port", "0"});
    ASSERT_GT(server.port, 0);
    auto greedy = server.client();
    ASSERT_TRUE(greedy->connected());
    // Unbounded, the server takes hundreds of megabytes in this time.
    const size_t taken = greedy->sendWithoutReading("SYSTEM:Info?\r\n", 3s);
    // The bound leaves ample room for socket buffers and still lies far below unlimited queueing.
    EXPECT_LT(taken, 32u * 1024 * 1024);
    // The greedy client is still connected here, so a second client must be served beside it.
    EXPECT_TRUE(answersIdentity(server));
}

TEST(TarnoSimClients, AClientResetWithFetchesQueuedHoldsUpNoOne) {
    SimServer server({"--port", "0"});
    ASSERT_GT(server.port, 0);
    auto quitter = server.client();
    ASSERT_TRUE(quitter->send("MEASure:FETChdata?\r\n"));
    // A reply to the first fetch shows that this connection is being served before the queue is
    // built up.
    ASSERT_EQ(replyLines(quitter->readLines(1, 5s)).size(), 1u);
    // More fetches, the second piece while the simulator works through the
    // first (it pauses a second after each).
    std::string fetches;
    // Thirty fetches with a pause of a second after each take about half a minute, so the server
    // is still busy with them when the second thirty arrive.
    for (int i = 0; i < 30; ++i) fetches += "MEASure:FETChdata?\r\n";
    ASSERT_TRUE(quitter->send(fetches));
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(quitter->send(fetches));
    // Gives the second piece time to reach the server before the connection is reset.
    std::this_thread::sleep_for(100ms);
    quitter->reset();
    // The limit of 3 s is far shorter than the queue of the reset client, so a server that worked
    // through that queue first would fail here.
    EXPECT_TRUE(answersIdentity(server, 3s));
    std::this_thread::sleep_for(1500ms);  // the reset connection is being torn down now
    EXPECT_TRUE(answersIdentity(server, 3s));
    // The shutdown must not wait for the queued fetches either.
    EXPECT_EQ(server.process.stop(SIGTERM, 5s), 0);
}

TEST(TarnoSimClients, AClientOverTheConnectionLimitIsRefusedAndTheServerGoesOn) {
    SimServer server({"--port", "0", "--max-connections", "2"});
    ASSERT_GT(server.port, 0);
    auto first = server.client();
    auto second = server.client();
    // Both clients get an answer before the third connects, so both places are certainly taken by
    // then.
    for (auto* client : {first.get(), second.get()}) {
        ASSERT_TRUE(client->send("SYSTem:CONFig? speed\r\n"));
        EXPECT_EQ(client->readLines(1, 5s), "50\r\n");
    }
    auto third = server.client();
    // The system completes the TCP handshake on its own, so even a client that is about to be
    // refused sees a connection. The refusal shows as a close without a single byte.
    ASSERT_TRUE(third->connected());
    bool closed = false;
    EXPECT_EQ(third->readUntilClosed(5s, closed), "");
    EXPECT_TRUE(closed);

    // This destroys the client object; it is the reset() of the unique_ptr, not the reset() of the
    // client used in the test before.
    first.reset();
    // The freed place is taken back once the first connection is torn down.
    bool served = false;
    // Attempts made while the place is still taken are refused, so they are repeated with a pause
    // of 100 ms, at most 50 times.
    for (int attempt = 0; attempt < 50 && !served; ++attempt) {
        served = answersIdentity(server, 1s);
        if (!served) std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(served);
    ASSERT_TRUE(second->send("SYSTem:CONFig? span\r\n"));
    EXPECT_EQ(second->readLines(1, 5s), "20\r\n");
}

// CPU seconds the process has used (Linux /proc).
double cpuSeconds(int pid) {
    // The process must still exist: with no text read, substr below would throw.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The program name stands in parentheses and may itself contain spaces or a ")", so counting
    // starts after the last one. The next field is number 3 of the stat line.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        // Fields 14 and 15 are the user and the system time, counted in clock ticks.
        if (i == 14 || i == 15) ticks += std::stod(field);
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

TEST(TarnoSimClients, OutOfDescriptorsTheServerWaitsInsteadOfSpinning) {
    if (underAddressSanitizer() || underThreadSanitizer()) {
        GTEST_SKIP() << "the sanitizers' own checks need descriptors of their own";
    }
    // The shell sets the limit and passes it on. "$0" is the argument after the command string,
    // here the simulator, and exec puts it in place of the shell, so pid() below measures the
    // simulator itself.
    SimServer server({"-c", "ulimit -n 40 && exec \"$0\" --port 0", TARNO_SIM_PATH}, "/bin/bash");
    ASSERT_GT(server.port, 0);
    std::vector<std::unique_ptr<RawTcpClient>> clients;
    // 60 connections exceed the 40 descriptors, so the server cannot accept them all.
    for (int i = 0; i < 60; ++i) clients.push_back(server.client());
    // Lets the burst of connections settle, so that its cost is not part of the measured 2 s.
    std::this_thread::sleep_for(500ms);
    const double before = cpuSeconds(server.process.pid());
    std::this_thread::sleep_for(2s);
    const double used = cpuSeconds(server.process.pid()) - before;
    // Spinning on a failing accept burns the whole 2 s.
    EXPECT_LT(used, 0.5);
    // Dropping the clients lets the server get its descriptors back; after that it has to accept
    // again.
    clients.clear();
    bool served = false;
    for (int attempt = 0; attempt < 50 && !served; ++attempt) {
        served = answersIdentity(server, 1s);
        if (!served) std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(served);
}

TEST(TarnoSimClients, AClientWhoseThreadsCannotBeCreatedIsClosedAtOnce) {
    if (underAddressSanitizer() || underThreadSanitizer()) {
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
    }
    // Little address space: thread stacks run out after a few connections.
    SimServer server({"-c", "ulimit -v 120000 && exec \"$0\" --port 0", TARNO_SIM_PATH}, "/bin/bash");
    ASSERT_GT(server.port, 0);
    std::vector<std::unique_ptr<RawTcpClient>> clients;
    // Every client sends its query at once, so each one is owed either a reply or a close.
    for (int i = 0; i < 24; ++i) {
        clients.push_back(server.client());
        ASSERT_TRUE(clients.back()->send("SYSTEM:Info?\r\n"));
    }
    size_t served = 0, refused = 0;
    for (auto& client : clients) {
        bool closed = false;
        const std::string reply = client->readLines(1, 5s);
        if (reply.rfind("serial_number=TS0001,", 0) == 0) {
            ++served;
        } else {
            // No identity came, so the connection has to be closed by the server within the limit.
            client->readUntilClosed(5s, closed);
            EXPECT_TRUE(closed) << "a client was left hanging";
            // A client that was neither answered nor closed is not counted, so the sum below would
            // also fall short of 24.
            refused += closed ? 1 : 0;
        }
    }
    EXPECT_GE(served, 1u);
    // Without a refused client the limit was never reached and the test would show nothing.
    EXPECT_GE(refused, 1u);
    EXPECT_EQ(served + refused, clients.size());
    clients.clear();
    bool servedAgain = false;
    for (int attempt = 0; attempt < 50 && !servedAgain; ++attempt) {
        servedAgain = answersIdentity(server, 1s);
        if (!servedAgain) std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(servedAgain);
}

TEST(TarnoSimClients, ListensOnNamesAndIpv6AndReportsTheRealError) {
    {
        SimServer server({"--bind", "localhost", "--port", "0"});
        ASSERT_GT(server.port, 0);
        // The name may resolve to the IPv4 or the IPv6 loopback address, depending on the system.
        EXPECT_TRUE(server.address == "127.0.0.1" || server.address == "::1") << server.address;
        EXPECT_TRUE(answersIdentity(server));
    }
    // Without IPv6 this file is missing, peek() gives EOF and the block is skipped.
    if (std::ifstream("/proc/net/if_inet6").peek() != EOF) {
        SimServer server({"--bind", "::1", "--port", "0"});
        ASSERT_GT(server.port, 0);
        EXPECT_EQ(server.address, "::1");
        EXPECT_TRUE(answersIdentity(server));
    }
    struct Case {
        const char* address;
        const char* error;
    };
    for (const Case& c : {Case{"192.0.2.1", "cannot listen on 192.0.2.1:0: Cannot assign requested address"},
                          Case{"nosuch.invalid", "cannot listen on nosuch.invalid:0: name not found"}}) {
        const ProcessResult result = runProcess(TARNO_SIM_PATH, {"--bind", c.address, "--port", "0"}, 20s);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
    }
}

TEST(TarnoSimClients, ShowsItsVersion) {
    const ProcessResult result = runProcess(TARNO_SIM_PATH, {"--version"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out.rfind("tarno-sim ", 0), 0u) << result.out;
}

}  // namespace
}  // namespace tarno::test

// tarno-sim run as a process: several clients through TARNO_open_socket, the
// tool over TCP, and a clean shutdown.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <future>
#include <sstream>

#include "support/process_runner.h"
#include "tarno.h"

namespace tarno::test {
namespace {

using namespace std::chrono_literals;

// Checks the simulator as a separate process, reached over loopback TCP through the socket
// functions of tarno.h and through the command-line tool. GoogleTest makes a new fixture object
// for each test, so each fixture test has its own server process and port. The process starts with
// the member server_; SetUp then reads the port from its first line and initialises the library,
// and TearDown releases it, so a test closes its handles before it ends. The last two tests check
// the command line and start the simulator without the fixture.
class TarnoSimServer : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string line = server_.readLine();
        const std::string prefix = "listening on 127.0.0.1:";
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with port_
        // still 0.
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        port_ = std::stoi(line.substr(prefix.size()));
        ASSERT_GT(port_, 0);
        TARNO_Init(0);
    }
    void TearDown() override { TARNO_Release(); }

    BackgroundProcess server_{TARNO_SIM_PATH, {"--port", "0"}};
    int port_ = 0;
};

TEST_F(TarnoSimServer, ServesSeveralClientsAtOnceEachWithItsOwnInstrument) {
    std::vector<std::future<std::string>> clients;
    for (int i = 0; i < 4; ++i) {
        // launch::async gives each client its own thread. With a deferred launch they would run
        // one after the other inside get().
        clients.push_back(std::async(std::launch::async, [this] {
            TARNO_HANDLE handle = TARNO_open_socket("127.0.0.1", port_);
            // The threads report problems as text, and the main thread does the comparing.
            if (!handle) return std::string("open failed");
            std::string outcome;
            InfoRecord info;
            char value[TARNO_TEXT_CAPACITY];
            FetchDataRecord first, second;
            if (TARNO_Info(handle, &info) != RESULT_OK) outcome += "info failed;";
            if (TARNO_GetConfig(handle, "speed", value) != RESULT_OK) outcome += "config failed;";
            if (TARNO_FetchData(handle, &first) != RESULT_OK ||
                TARNO_FetchData(handle, &second) != RESULT_OK) {
                outcome += "fetch failed;";
            }
            TARNO_close_handle(handle);
            // Each connection counts its own fetches from 1.
            std::ostringstream text;
            text << outcome << std::string(info.serial_number, 6) << "," << value << "," << first.counter
                 << "," << second.counter;
            return text.str();
        }));
    }
    // With one counter for all clients, the eight fetches would count up to 8 and not every client
    // would see 1 and 2.
    for (auto& client : clients) EXPECT_EQ(client.get(), "TS0001,50,1,2");
}

TEST_F(TarnoSimServer, TheToolRunsTheWholeMeasurementOverTcp) {
    const ProcessResult result = runProcess(
        TARNO_CLI_PATH,
        {"--host", "127.0.0.1", "--port", std::to_string(port_), "measure", "-n", "2", "--format", "csv"},
        120s);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // Three newlines are the header and two records.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 3) << result.out;
}

TEST_F(TarnoSimServer, EndsCleanlyOnSigtermWithAClientConnected) {
    TARNO_HANDLE handle = TARNO_open_socket("127.0.0.1", port_);
    ASSERT_NE(handle, nullptr);
    // A completed exchange shows that the connection is being served when the signal arrives.
    EXPECT_EQ(TARNO_Idle(handle), RESULT_OK);
    // The server is stopped while the handle is still open, so it must exit with status 0 without
    // waiting for the client to leave.
    EXPECT_EQ(server_.stop(SIGTERM), 0);
    TARNO_close_handle(handle);
}

TEST(TarnoSim, RefusesABadPort) {
    const ProcessResult result = runProcess(TARNO_SIM_PATH, {"--port", "70000"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err.find("--port must be from 0 to 65535"), std::string::npos);
}

TEST(TarnoSim, DoubleDashEndsTheOptionsAndNoOtherArgumentIsTaken) {
    BackgroundProcess server(TARNO_SIM_PATH, {"--port", "0", "--"});
    EXPECT_EQ(server.readLine().rfind("listening on 127.0.0.1:", 0), 0u);
    EXPECT_EQ(server.stop(SIGTERM), 0);

    // The extra word is refused with the same message whether or not "--" comes before it.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--port", "0", "--", "extra"}, std::vector<std::string>{"extra"}}) {
        const ProcessResult result = runProcess(TARNO_SIM_PATH, arguments);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_NE(result.err.find("tarno-sim: unexpected argument extra"), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace tarno::test

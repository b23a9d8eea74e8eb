// Stress: many callers on one handle, many handles at once, and many open
// and close cycles, on simulated, TCP and serial handles. Every caller must
// get its own replies, in order, and the cycles must leave no thread,
// descriptor or memory behind. The full counts run under every sanitizer
// (each test takes a few seconds under ThreadSanitizer on two cores).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/handle_factories.h"
#include "api/instrument_call.h"
#include "discovery/device_rescan.h"
#include "support/attached_instrument.h"
#include "support/error_texts.h"
#include "support/library_test.h"
#include "support/loopback_peer.h"
#include "support/process_usage.h"
#include "tarno.h"

namespace tarno::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr size_t kCallers = 16;
constexpr size_t kCommandsPerCaller = 1000;
constexpr size_t kHandlesAtOnce = 50;
constexpr size_t kCycles = 1000;
// A TCP open waits a second for stale input: these cycles run side by side.
constexpr size_t kTcpWorkers = 10;
constexpr size_t kTcpCyclesPerWorker = 10;
// What a thousand cycles may leave in the resident set: allocator and
// thread-stack caches, not one handle's worth each.
constexpr size_t kResidentSlack = size_t{16} << 20;

const std::string kConfigWord = "SYSTem:CONFig? ";

// Runs body(i) for i from 0 to count - 1, each on its own thread, all at once.
void onThreads(size_t count, const std::function<void(size_t)>& body) {
    std::vector<std::future<void>> running;
    for (size_t i = 0; i < count; ++i) running.push_back(std::async(std::launch::async, body, i));
    for (auto& done : running) done.get();
}

// Configuration keys of the simulated instrument whose values all differ,
// so that a caller that got another caller's reply would see it.
struct KeyValue {
    const char* key;
    const char* value;
};
constexpr KeyValue kDistinctSettings[kCallers] = {
    {"laserlimit", "200"},       {"tubingtemp", "20"},         {"speed", "50"},
    {"diff_lasertemp", "1"},     {"diff_ADMtemp", "5"},        {"limit_lasertemp", "40"},
    {"limit_ADMtemp", "60"},     {"ModulationCoeff", "0.2"},   {"IP", "10.10.13.197"},
    {"Meas_LaserSetLow", "120"}, {"Meas_LaserSetHigh", "110"}, {"Limit_CH4", "10000"},
    {"CH4_switch_low", "15"},    {"CH4_switch_high", "990"},   {"Limit_H20", "100"},
    {"f_check_min", "12000"},
};

struct SimulatedHandle {
    SimulatedHandle() : handle(toHandle(openSimulatedHandle())) {}
    ~SimulatedHandle() { TARNO_close_handle(handle); }
    SimulatedHandle(const SimulatedHandle&) = delete;
    SimulatedHandle& operator=(const SimulatedHandle&) = delete;
    TARNO_HANDLE handle;
};

using StressTest = LibraryTest;

TEST_F(StressTest, SixteenCallersOnOneSimulatedHandleEachGetTheirOwnReplies) {
    SimulatedHandle simulated;
    std::vector<size_t> wrong(kCallers, 0);
    onThreads(kCallers, [&](size_t caller) {
        const KeyValue& setting = kDistinctSettings[caller];
        for (size_t n = 0; n < kCommandsPerCaller; ++n) {
            char value[TARNO_TEXT_CAPACITY] = {};
            if (TARNO_GetConfig(simulated.handle, setting.key, value) != RESULT_OK ||
                std::strcmp(value, setting.value) != 0) {
                ++wrong[caller];
            }
        }
    });
    EXPECT_EQ(wrong, std::vector<size_t>(kCallers, 0));
    EXPECT_TRUE(takeAllErrors().empty());
}

// Echoes the key of each configuration query, so that every reply names the
// request it answers.
PeerScript echoingKeys() {
    PeerScript script;
    script.respond = [](const std::string& line) { return line.substr(kConfigWord.size()) + "\r\n"; };
    return script;
}

TEST_F(StressTest, SixteenCallersOnOneTcpHandleEachGetTheirOwnRepliesInOrder) {
    LoopbackPeer peer(echoingKeys());
    TARNO_HANDLE handle = TARNO_open_socket("127.0.0.1", peer.port());
    ASSERT_NE(handle, nullptr);
    std::vector<size_t> wrong(kCallers, 0);
    onThreads(kCallers, [&](size_t caller) {
        for (size_t n = 0; n < kCommandsPerCaller; ++n) {
            const std::string key = "caller" + std::to_string(caller) + "-" + std::to_string(n);
            char value[TARNO_TEXT_CAPACITY] = {};
            if (TARNO_GetConfig(handle, key.c_str(), value) != RESULT_OK || key != value) ++wrong[caller];
        }
    });
    TARNO_close_handle(handle);
    EXPECT_EQ(wrong, std::vector<size_t>(kCallers, 0));
    EXPECT_EQ(peer.lines().size(), kCallers * kCommandsPerCaller);
    EXPECT_TRUE(takeAllErrors().empty());
}

TEST_F(StressTest, FiftySimulatedAndFiftyTcpHandlesOpenAtOnceAllAnswerAndCloseClean) {
    std::vector<std::unique_ptr<LoopbackPeer>> peers;
    PeerScript script;
    script.respond = LoopbackPeer::answerEvery("OK\r\n");
    for (size_t i = 0; i < kHandlesAtOnce; ++i) peers.push_back(std::make_unique<LoopbackPeer>(script));
    // The library-wide idle watcher starts with the first TCP handle and
    // stays: it is there before the counting starts.
    TARNO_close_handle(TARNO_open_socket("127.0.0.1", peers[0]->port()));
    ASSERT_TRUE(peers[0]->waitForConnectionsEnded(1));
    const ProcessUsage before = processUsage();

    // Each TCP open waits a second for stale input, so they open side by side.
    std::vector<TARNO_HANDLE> handles(2 * kHandlesAtOnce, nullptr);
    onThreads(kHandlesAtOnce, [&](size_t i) {
        handles[i] = TARNO_open_socket("127.0.0.1", peers[i]->port());
        handles[kHandlesAtOnce + i] = toHandle(openSimulatedHandle());
    });
    ASSERT_EQ(std::count(handles.begin(), handles.end(), nullptr), 0);

    std::vector<int32_t> results(handles.size(), RESULT_NOT_QUEUED);
    onThreads(handles.size(), [&](size_t i) { results[i] = TARNO_Idle(handles[i]); });
    EXPECT_EQ(results, std::vector<int32_t>(handles.size(), RESULT_OK));

    onThreads(handles.size(), [&](size_t i) { TARNO_close_handle(handles[i]); });
    for (size_t i = 0; i < kHandlesAtOnce; ++i)
        EXPECT_TRUE(peers[i]->waitForConnectionsEnded(i == 0 ? 2 : 1));
    const ProcessUsage after = settledProcessUsage(before);
    EXPECT_EQ(after.threads, before.threads);
    EXPECT_EQ(after.descriptors, before.descriptors);
    for (const auto& peer : peers) EXPECT_EQ(peer->lines(), std::vector<std::string>{"MEASure:IDLE"});
    EXPECT_TRUE(takeAllErrors().empty());
}

// Opens, sends one command and closes, cycles times; checks that the counts
// after equal those before (after a few cycles that fill the caches of the
// allocator, the thread library and the sanitizers).
void expectCyclesLeaveNothing(size_t cycles, const std::function<TARNO_HANDLE()>& open) {
    auto cycle = [&] {
        TARNO_HANDLE handle = open();
        if (handle == nullptr) return false;
        const int32_t result = TARNO_Idle(handle);
        TARNO_close_handle(handle);
        return result == RESULT_OK;
    };
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(cycle());
    const ProcessUsage before = processUsage();
    size_t failed = 0;
    for (size_t i = 0; i < cycles; ++i) failed += cycle() ? 0 : 1;
    const ProcessUsage after = settledProcessUsage(before);
    EXPECT_EQ(failed, 0u);
    EXPECT_EQ(after.threads, before.threads);
    EXPECT_EQ(after.descriptors, before.descriptors);
    if (!underAddressSanitizer()) {  // its quarantine keeps freed blocks resident
        EXPECT_LT(after.residentBytes, before.residentBytes + kResidentSlack);
    }
    EXPECT_TRUE(takeAllErrors().empty());
}

TEST_F(StressTest, AThousandSimulatedOpenCloseCyclesLeaveNothingBehind) {
    expectCyclesLeaveNothing(kCycles, [] { return toHandle(openSimulatedHandle()); });
}

TEST_F(StressTest, AThousandSerialOpenCloseCyclesLeaveNothingBehind) {
    SysfsFixture sys;
    AttachedInstrument instrument(sys, "1-1", "TS0007");
    device_rescan();
    expectCyclesLeaveNothing(kCycles, [] { return TARNO_open_sn("TS0007"); });
}

TEST_F(StressTest, TcpOpenCloseCyclesSideBySideLeaveNothingBehind) {
    std::vector<std::unique_ptr<LoopbackPeer>> peers;
    PeerScript script;
    script.respond = LoopbackPeer::answerEvery("OK\r\n");
    for (size_t i = 0; i < kTcpWorkers; ++i) peers.push_back(std::make_unique<LoopbackPeer>(script));
    auto cycle = [&](size_t worker) {
        TARNO_HANDLE handle = TARNO_open_socket("127.0.0.1", peers[worker]->port());
        if (handle == nullptr) return false;
        const int32_t result = TARNO_Idle(handle);
        TARNO_close_handle(handle);
        return result == RESULT_OK;
    };
    ASSERT_TRUE(cycle(0));
    // A close returns before the peer has seen it: count once it has.
    ASSERT_TRUE(peers[0]->waitForConnectionsEnded(1));
    const ProcessUsage before = processUsage();
    std::vector<size_t> failed(kTcpWorkers, 0);
    onThreads(kTcpWorkers, [&](size_t worker) {
        for (size_t n = 0; n < kTcpCyclesPerWorker; ++n) failed[worker] += cycle(worker) ? 0 : 1;
    });
    for (size_t i = 0; i < kTcpWorkers; ++i) {
        EXPECT_TRUE(
            peers[i]->waitForConnectionsEnded(i == 0 ? kTcpCyclesPerWorker + 1 : kTcpCyclesPerWorker));
    }
    const ProcessUsage after = settledProcessUsage(before);
    EXPECT_EQ(failed, std::vector<size_t>(kTcpWorkers, 0));
    EXPECT_EQ(after.threads, before.threads);
    EXPECT_EQ(after.descriptors, before.descriptors);
    if (!underAddressSanitizer()) {
        EXPECT_LT(after.residentBytes, before.residentBytes + kResidentSlack);
    }
}

}  // namespace
}  // namespace tarno::test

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
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "api/handle_factories.h"
#include "api/instrument_call.h"
#include "discovery/device_rescan.h"
#include "support/attached_instrument.h"
#include "support/error_texts.h"
#include "support/handles.h"
#include "support/library_test.h"
#include "support/loopback_peer.h"
#include "support/process_usage.h"
#include "tarno.h"
#include "transport/winsock_errors.h"

namespace tarno::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr size_t kCallers = 16;
constexpr size_t kCommandsPerCaller = 1000;
constexpr size_t kHandlesAtOnce = 50;
constexpr size_t kManyHandlesAtOnce = 300;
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
    SimulatedHandle() : handle(adoptHandle(openSimulatedHandle())) {}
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

// Opens count TCP and count simulated handles at once, sends one command on
// all of them at once and closes them all at once.
void expectHandlesAtOnceAnswerAndCloseClean(size_t count) {
    std::vector<std::unique_ptr<LoopbackPeer>> peers;
    PeerScript script;
    script.respond = LoopbackPeer::answerEvery("OK\r\n");
    for (size_t i = 0; i < count; ++i) peers.push_back(std::make_unique<LoopbackPeer>(script));
    // The library-wide idle watcher starts with the first TCP handle and
    // stays: it is there before the counting starts.
    TARNO_close_handle(TARNO_open_socket("127.0.0.1", peers[0]->port()));
    ASSERT_TRUE(peers[0]->waitForConnectionsEnded(1));
    const ProcessUsage before = processUsage();

    // Each TCP open waits a second for stale input, so they open side by side.
    std::vector<TARNO_HANDLE> handles(2 * count, nullptr);
    onThreads(count, [&](size_t i) {
        handles[i] = TARNO_open_socket("127.0.0.1", peers[i]->port());
        handles[count + i] = adoptHandle(openSimulatedHandle());
    });
    ASSERT_EQ(std::count(handles.begin(), handles.end(), nullptr), 0);

    std::vector<int32_t> results(handles.size(), RESULT_NOT_QUEUED);
    onThreads(handles.size(), [&](size_t i) { results[i] = TARNO_Idle(handles[i]); });
    EXPECT_EQ(results, std::vector<int32_t>(handles.size(), RESULT_OK));

    onThreads(handles.size(), [&](size_t i) { TARNO_close_handle(handles[i]); });
    for (size_t i = 0; i < count; ++i) EXPECT_TRUE(peers[i]->waitForConnectionsEnded(i == 0 ? 2 : 1));
    const ProcessUsage after = settledProcessUsage(before);
    EXPECT_EQ(after.threads, before.threads);
    EXPECT_EQ(after.descriptors, before.descriptors);
    for (const auto& peer : peers) EXPECT_EQ(peer->lines(), std::vector<std::string>{"MEASure:IDLE"});
    EXPECT_TRUE(takeAllErrors().empty());
}

TEST_F(StressTest, FiftySimulatedAndFiftyTcpHandlesOpenAtOnceAllAnswerAndCloseClean) {
    expectHandlesAtOnceAnswerAndCloseClean(kHandlesAtOnce);
}

TEST_F(StressTest, ThreeHundredSimulatedAndThreeHundredTcpHandlesOpenAtOnceAllAnswerAndCloseClean) {
    expectHandlesAtOnceAnswerAndCloseClean(kManyHandlesAtOnce);
}

// One round of closing at random: on every handle, callers on threads of
// their own each make one call (one of them, perhaps, a call that gets no
// reply) at random moments, and the handle is closed at a random moment once
// all of them are inside their calls. Every call ends: RESULT_OK, or
// RESULT_FAILED with one text of closing or of the time-out, or
// RESULT_NOT_QUEUED with none.
struct RandomCall {
    const char* name;
    int32_t (*call)(TARNO_HANDLE);
};
const RandomCall kRandomCalls[] = {
    {"Idle", [](TARNO_HANDLE h) { return TARNO_Idle(h); }},
    {"WarmUp",
     [](TARNO_HANDLE h) {
         int32_t left = -1;
         return TARNO_WarmUp(h, &left);
     }},
    {"GetConfig",
     [](TARNO_HANDLE h) {
         char value[TARNO_TEXT_CAPACITY] = {};
         const int32_t result = TARNO_GetConfig(h, "speed", value);
         return result == RESULT_OK && std::string(value) != "50" ? RESULT_REJECTED : result;
     }},
    {"TCP_Open (no reply)", [](TARNO_HANDLE h) { return TARNO_TCP_Open(h); }},
};

// The replies of the simulated instrument to kRandomCalls, for a TCP peer.
std::string simulatedReply(const std::string& line) {
    if (line == "MEASure:TCP:OPEN") return "";
    if (line == kConfigWord + "speed") return "50\r\n";
    if (line == "SYSTem:WARMup?") return "12\r\n";
    return "OK\r\n";
}

void closeHandlesAtRandom(const std::vector<TARNO_HANDLE>& handles, unsigned seed) {
    constexpr size_t kCallersPerHandle = 6;
    constexpr auto kInside = 200ms;  // from a caller's start to inside its call
    std::vector<std::vector<int32_t>> results(handles.size());
    onThreads(handles.size(), [&](size_t h) {
        std::mt19937 random(seed + static_cast<unsigned>(h));
        test::communicatorOf(handles[h])->setReplyTimeout(2s);
        std::vector<std::future<int32_t>> callers;
        for (size_t c = 0; c < kCallersPerHandle; ++c) {
            const auto delay = std::chrono::milliseconds(random() % 100);
            const RandomCall& call = kRandomCalls[random() % std::size(kRandomCalls)];
            callers.push_back(std::async(std::launch::async, [&handles, h, delay, &call] {
                std::this_thread::sleep_for(delay);
                return call.call(handles[h]);
            }));
        }
        std::this_thread::sleep_for(100ms + kInside + std::chrono::milliseconds(random() % 300));
        TARNO_close_handle(handles[h]);
        for (auto& caller : callers) results[h].push_back(caller.get());
    });
    size_t failed = 0;
    for (const auto& handle : results) {
        for (const int32_t result : handle) {
            EXPECT_TRUE(result == RESULT_OK || result == RESULT_FAILED || result == RESULT_NOT_QUEUED)
                << result;
            failed += result == RESULT_FAILED ? 1 : 0;
        }
    }
    // A call made once its handle was closed fails with no text.
    const std::vector<std::string> texts = takeAllErrors();
    EXPECT_LE(texts.size(), failed);
    const std::set<std::string> allowed = {"", std::string(kHandleClosedText), std::string(kClosedInCallText),
                                           std::string(kNoTurnText)};
    for (const std::string& text : texts) EXPECT_EQ(allowed.count(text), 1u) << text;
}

TEST_F(StressTest, HandlesClosedAtRandomWhileCallsWaitEndEveryCallAndLeaveNothingBehind) {
    constexpr size_t kHandlesEach = 16;
    constexpr unsigned kRounds = 3;
    std::vector<std::unique_ptr<LoopbackPeer>> peers;
    PeerScript script;
    script.respond = simulatedReply;
    for (size_t i = 0; i < kHandlesEach; ++i) peers.push_back(std::make_unique<LoopbackPeer>(script));
    TARNO_close_handle(TARNO_open_socket("127.0.0.1", peers[0]->port()));  // starts the idle watcher
    ASSERT_TRUE(peers[0]->waitForConnectionsEnded(1));
    const ProcessUsage before = processUsage();
    for (unsigned round = 0; round < kRounds; ++round) {
        std::vector<TARNO_HANDLE> handles(2 * kHandlesEach, nullptr);
        onThreads(kHandlesEach, [&](size_t i) {
            handles[i] = TARNO_open_socket("127.0.0.1", peers[i]->port());
            handles[kHandlesEach + i] = adoptHandle(openSimulatedHandle());
        });
        ASSERT_EQ(std::count(handles.begin(), handles.end(), nullptr), 0);
        closeHandlesAtRandom(handles, round * 1000);
    }
    for (size_t i = 0; i < kHandlesEach; ++i)
        EXPECT_TRUE(peers[i]->waitForConnectionsEnded(i == 0 ? kRounds + 1 : kRounds));
    const ProcessUsage after = settledProcessUsage(before);
    EXPECT_EQ(after.threads, before.threads);
    EXPECT_EQ(after.descriptors, before.descriptors);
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
    expectCyclesLeaveNothing(kCycles, [] { return adoptHandle(openSimulatedHandle()); });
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

// Every export with the calling thread out of memory: first its first
// allocation fails, then, one by one, each later allocation of the call. An
// export that allocates gives its documented failure value and, for an
// instrument function, an empty failure text (or, out of memory while a reply
// is read, the end of the conversation with -10055); nothing crashes, leaks
// or falls out of step, and the next call succeeds. An export that does not
// allocate gives its usual result with every allocation failing.
//
// The suites that need the network mode come first: the others set the
// simulation mode, which lasts for the rest of the process.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "out_of_memory/failing_allocator.h"
#include "simulator/time_scale.h"
#include "support/error_texts.h"
#include "support/loopback_peer.h"
#include "tarno.h"

namespace tarno::test {
namespace {

// No instrument call's sweep comes near this many allocations.
constexpr size_t kMostAllocations = 5000;
const std::string kReadOutOfMemory = "Communication error. Error code: -10055";
const std::string kEndedOutOfMemory = "Command not sent: the connection was closed. Error code: -10055";

// The calling thread's last failure text, or "(none)" after a success.
std::string lastFailureText() {
    char text[TARNO_TEXT_CAPACITY];
    return TARNO_GetLastFailure(text, sizeof text) == 0 ? std::string(text) : std::string("(none)");
}

bool allZero(const std::vector<char>& buffer) {
    for (char byte : buffer) {
        if (byte != 0) return false;
    }
    return true;
}

// What one call gave with the first `allowed` allocations let through.
template <class Result, class Call>
Result withAllocations(size_t allowed, size_t& refused, Call&& call) {
    FailingAllocations failing(allowed);
    const Result result = call();
    refused = failing.refused();
    return result;
}

// ---------------------------------------------------------------------------
// Network mode

TEST(NetworkModeOutOfMemory, ListGivesNoWorkAreaThenListProcessingFailed) {
    TARNO_Init(0);
    std::vector<char> buffer(4096, 'x');
    const int32_t usual = TARNO_list(buffer.data(), static_cast<int32_t>(buffer.size()));
    ASSERT_NE(usual, -2);
    ASSERT_NE(usual, -4);
    size_t refused = 0;
    buffer.assign(buffer.size(), 'x');
    EXPECT_EQ(withAllocations<int32_t>(
                  0, refused, [&] { return TARNO_list(buffer.data(), static_cast<int32_t>(buffer.size())); }),
              -2);
    EXPECT_GT(refused, 0u);
    EXPECT_TRUE(allZero(buffer));
    for (size_t allowed = 1; allowed < kMostAllocations; ++allowed) {
        buffer.assign(buffer.size(), 'x');
        const int32_t result = withAllocations<int32_t>(
            allowed, refused, [&] { return TARNO_list(buffer.data(), static_cast<int32_t>(buffer.size())); });
        if (refused == 0) {
            EXPECT_EQ(result, usual) << allowed << " allocations";
            break;
        }
        ASSERT_EQ(result, -4) << allowed << " allocations";
        EXPECT_TRUE(allZero(buffer)) << allowed << " allocations";
    }
    TARNO_Release();
}

TEST(NetworkModeOutOfMemory, TcpOpenGivesNullUntilItSucceeds) {
    size_t tried = 0;
    int32_t started = -1;
    {
        FailingAllocations failing(0);
        started = TARNO_Init(0);
        tried = failing.tried();
    }
    ASSERT_EQ(started, 0);
    EXPECT_EQ(tried, 0u);
    PeerScript script;
    script.respond = LoopbackPeer::answerEvery("OK\r\n");
    LoopbackPeer peer(script);
    size_t refused = 0;
    TARNO_HANDLE handle = nullptr;
    for (size_t allowed = 0; allowed < kMostAllocations && handle == nullptr; ++allowed) {
        handle = withAllocations<TARNO_HANDLE>(allowed, refused,
                                               [&] { return TARNO_open_socket("127.0.0.1", peer.port()); });
        if (allowed == 0) {
            EXPECT_GT(refused, 0u);
        }
        if (refused != 0) {
            ASSERT_EQ(handle, nullptr) << allowed << " allocations";
        } else {
            ASSERT_NE(handle, nullptr) << allowed << " allocations";
        }
    }
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(TARNO_Idle(handle), RESULT_OK);
    // Setting the TCP time-out allocates nothing.
    EXPECT_EQ(withAllocations<int32_t>(0, refused, [&] { return TARNO_SetTCPTimeout(handle, 2000); }), 0);
    EXPECT_EQ(refused, 0u);
    EXPECT_EQ(TARNO_Idle(handle), RESULT_OK);
    TARNO_close_handle(handle);
    EXPECT_TRUE(takeAllErrors().empty());
    int32_t released = -1;
    {
        FailingAllocations failing(0);
        released = TARNO_Release();
        tried = failing.tried();
    }
    EXPECT_EQ(released, 0);
    EXPECT_EQ(tried, 0u);
}

// SC_Connect gives no socket until it has the memory it needs; sends,
// receives and disconnects allocate nothing.
TEST(NetworkModeOutOfMemory, TheBareTcpClientConnectsOnceItHasMemory) {
    PeerScript script;
    script.respond = LoopbackPeer::answerEvery("OK\r\n");
    LoopbackPeer peer(script);
    int32_t started = -1;
    size_t tried = 0;
    {
        FailingAllocations failing(0);
        started = SC_Init();
        tried = failing.tried();
    }
    ASSERT_EQ(started, 0);
    EXPECT_EQ(tried, 0u);
    size_t refused = 0;
    TARNO_SOCKET socket = TARNO_INVALID_SOCKET;
    for (size_t allowed = 0; allowed < kMostAllocations && socket == TARNO_INVALID_SOCKET; ++allowed) {
        socket = withAllocations<TARNO_SOCKET>(allowed, refused,
                                               [&] { return SC_Connect("127.0.0.1", peer.port()); });
        if (allowed == 0) {
            EXPECT_GT(refused, 0u);
        }
        EXPECT_EQ(socket == TARNO_INVALID_SOCKET, refused != 0) << allowed << " allocations";
    }
    ASSERT_NE(socket, TARNO_INVALID_SOCKET);
    int32_t sent = -1;
    int32_t received = 0;
    int32_t disconnected = -1;
    int32_t released = -1;
    char reply[4] = {};
    {
        FailingAllocations failing(0);
        sent = SC_Send(socket, "IDLE\r\n", 6);
        while (received < 4) {
            const int32_t count = SC_Receive(socket, reply + received, 4 - received);
            if (count <= 0) break;
            received += count;
        }
        disconnected = SC_Disconnect(socket);
        released = SC_Release();
        tried = failing.tried();
    }
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(std::string(reply, static_cast<size_t>(received)), "OK\r\n");
    EXPECT_EQ(disconnected, 0);
    EXPECT_EQ(released, 0);
    EXPECT_EQ(tried, 0u);
}

// ---------------------------------------------------------------------------
// Simulation mode

class SimulatedOutOfMemory : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TARNO_Init(1);
        // The pause after each data fetch: a millisecond, not a second.
        set_simulated_speed_up(1000);
    }
    void SetUp() override {
        handle = TARNO_open_socket("simulated", 1);
        ASSERT_NE(handle, nullptr);
        takeAllErrors();
    }
    void TearDown() override {
        if (handle != nullptr) TARNO_close_handle(handle);
        takeAllErrors();
    }

    TARNO_HANDLE handle = nullptr;
};

// Caller storage for every instrument function.
struct Storage {
    FetchDataRecord data{};
    PeripheryRecord periphery{};
    QfitRecord qfit{};
    TrackPeakRecord peak{};
    InfoRecord info{};
    QtfScanParams qtfScan{};
    OnPeakParams onPeak{};
    PeakSweepParams peakSweep{};
    SweepLaserParams sweepLaser{};
    int32_t number = 0;
    float first = 0;
    float second = 0;
    char text[TARNO_TEXT_CAPACITY] = {};
};

struct InstrumentCall {
    const char* name;
    std::function<int32_t(TARNO_HANDLE, Storage&)> call;
    // The result with memory to spare.
    int32_t usual = RESULT_OK;
    // The simulated instrument leaves the command unanswered: the handle's
    // reply time-out is cut short, and the usual result is its failure.
    bool unanswered = false;
};

constexpr int32_t kShortReplyTimeoutMs = 20;

void PrintTo(const InstrumentCall& call, std::ostream* out) {
    *out << call.name;
}

const std::vector<InstrumentCall> kInstrumentCalls = {
    {"Idle", [](TARNO_HANDLE h, Storage&) { return TARNO_Idle(h); }},
    {"IsData", [](TARNO_HANDLE h, Storage& s) { return TARNO_IsData(h, &s.number); }, RESULT_FAILED, true},
    {"FetchData", [](TARNO_HANDLE h, Storage& s) { return TARNO_FetchData(h, &s.data); }},
    {"TCP_Open", [](TARNO_HANDLE h, Storage&) { return TARNO_TCP_Open(h); }, RESULT_FAILED, true},
    {"TCP_Close", [](TARNO_HANDLE h, Storage&) { return TARNO_TCP_Close(h); }, RESULT_FAILED, true},
    {"Periphery", [](TARNO_HANDLE h, Storage& s) { return TARNO_Periphery(h, &s.periphery); }},
    {"QTFScan", [](TARNO_HANDLE h, Storage& s) { return TARNO_QTFScan(h, &s.qtfScan); }},
    {"IsCompleted", [](TARNO_HANDLE h, Storage& s) { return TARNO_IsCompleted(h, &s.number); }},
    {"QFIT", [](TARNO_HANDLE h, Storage& s) { return TARNO_QFIT(h, &s.qfit); }},
    {"OnPeak", [](TARNO_HANDLE h, Storage& s) { return TARNO_OnPeak(h, &s.onPeak); }},
    {"SwitchPeak", [](TARNO_HANDLE h, Storage&) { return TARNO_SwitchPeak(h, 1); }},
    {"AutoRange", [](TARNO_HANDLE h, Storage&) { return TARNO_AutoRange(h, 1); }},
    {"SweepLaser", [](TARNO_HANDLE h, Storage& s) { return TARNO_SweepLaser(h, &s.sweepLaser); },
     RESULT_FAILED, true},
    {"SetPressure", [](TARNO_HANDLE h, Storage&) { return TARNO_SetPressure(h, 950.5f); }},
    {"SetFlow", [](TARNO_HANDLE h, Storage&) { return TARNO_SetFlow(h, 0.25f); }},
    {"TEC_Laser", [](TARNO_HANDLE h, Storage& s) { return TARNO_TEC_Laser(h, &s.first, &s.second); }},
    {"TEC_Adm", [](TARNO_HANDLE h, Storage& s) { return TARNO_TEC_Adm(h, &s.first, &s.second); },
     RESULT_FAILED, true},
    {"TEC_Tube", [](TARNO_HANDLE h, Storage& s) { return TARNO_TEC_Tube(h, &s.first, &s.second); },
     RESULT_FAILED, true},
    {"GetIPAddress", [](TARNO_HANDLE h, Storage& s) { return TARNO_GetIPAddress(h, s.text); }},
    {"SetIPAddress", [](TARNO_HANDLE h, Storage&) { return TARNO_SetIPAddress(h, "192.168.0.2"); }},
    {"GetIPGateway", [](TARNO_HANDLE h, Storage& s) { return TARNO_GetIPGateway(h, s.text); }},
    {"SetIPGateway", [](TARNO_HANDLE h, Storage&) { return TARNO_SetIPGateway(h, "192.168.0.1"); }},
    {"GetIPDNS", [](TARNO_HANDLE h, Storage& s) { return TARNO_GetIPDNS(h, s.text); }},
    {"SetIPDNS", [](TARNO_HANDLE h, Storage&) { return TARNO_SetIPDNS(h, "192.168.0.1"); }},
    {"GetDHCPStatus", [](TARNO_HANDLE h, Storage& s) { return TARNO_GetDHCPStatus(h, &s.number); }},
    {"SetDHCPStatus", [](TARNO_HANDLE h, Storage&) { return TARNO_SetDHCPStatus(h, 0); }},
    {"StartPurge", [](TARNO_HANDLE h, Storage&) { return TARNO_StartPurge(h, 1, 2, 3); }},
    {"StopPurge", [](TARNO_HANDLE h, Storage&) { return TARNO_StopPurge(h); }},
    {"Open", [](TARNO_HANDLE h, Storage&) { return TARNO_Open(h); }},
    {"Token", [](TARNO_HANDLE h, Storage&) { return TARNO_Token(h, 7); }},
    {"Close", [](TARNO_HANDLE h, Storage&) { return TARNO_Close(h); }},
    {"Info", [](TARNO_HANDLE h, Storage& s) { return TARNO_Info(h, &s.info); }},
    {"Status", [](TARNO_HANDLE h, Storage& s) { return TARNO_Status(h, s.text); }, RESULT_FAILED, true},
    {"StartLaser", [](TARNO_HANDLE h, Storage&) { return TARNO_StartLaser(h, 1.5f); }},
    {"StopLaser", [](TARNO_HANDLE h, Storage&) { return TARNO_StopLaser(h); }},
    {"SetPumpSpeed", [](TARNO_HANDLE h, Storage&) { return TARNO_SetPumpSpeed(h, 3000u); }},
    {"HeatEnable", [](TARNO_HANDLE h, Storage&) { return TARNO_HeatEnable(h, 1); }},
    {"WarmUp", [](TARNO_HANDLE h, Storage& s) { return TARNO_WarmUp(h, &s.number); }},
    {"GetConfig", [](TARNO_HANDLE h, Storage& s) { return TARNO_GetConfig(h, "speed", s.text); }},
    {"PeakSweep", [](TARNO_HANDLE h, Storage& s) { return TARNO_PeakSweep(h, &s.peakSweep); }},
    {"TrackPeak", [](TARNO_HANDLE h, Storage& s) { return TARNO_TrackPeak(h, 3, &s.peak); }},
    {"Stop", [](TARNO_HANDLE h, Storage&) { return TARNO_Stop(h); }},
    {"SkipWarmup", [](TARNO_HANDLE h, Storage&) { return TARNO_SkipWarmup(h); }},
    // Refused before anything is queued: the refusal text needs memory too.
    {"SetIPAddressWithLineBreak",
     [](TARNO_HANDLE h, Storage&) { return TARNO_SetIPAddress(h, "192.168.0.2\r\nSYSTem:NEWGw 1"); },
     RESULT_FAILED},
};

class InstrumentOutOfMemory : public SimulatedOutOfMemory,
                              public ::testing::WithParamInterface<InstrumentCall> {};

TEST_P(InstrumentOutOfMemory, FailsWithAnEmptyTextAndTheNextCallSucceeds) {
    const InstrumentCall& tested = GetParam();
    const auto prepare = [&] {
        if (tested.unanswered) {
            ASSERT_EQ(TARNO_SetReplyTimeout(handle, kShortReplyTimeoutMs), 0);
        }
    };
    prepare();
    Storage storage;
    ASSERT_EQ(tested.call(handle, storage), tested.usual);
    takeAllErrors();

    size_t allowed = 0;
    for (; allowed < kMostAllocations; ++allowed) {
        size_t refused = 0;
        const int32_t result =
            withAllocations<int32_t>(allowed, refused, [&] { return tested.call(handle, storage); });
        if (allowed == 0) {
            EXPECT_GT(refused, 0u);
        }
        if (refused == 0) {
            EXPECT_EQ(result, tested.usual) << allowed << " allocations";
            break;
        }
        const std::string text = lastFailureText();
        const std::vector<std::string> queued = takeAllErrors();
        if (allowed != 0 && result == RESULT_OK && tested.usual == RESULT_OK) {
            // The refused allocation was one the call could do without.
            EXPECT_EQ(text, "(none)") << allowed << " allocations";
            EXPECT_EQ(queued, std::vector<std::string>{}) << allowed << " allocations";
        } else {
            ASSERT_EQ(result, RESULT_FAILED) << allowed << " allocations";
            EXPECT_TRUE(text == "" || text == kReadOutOfMemory) << allowed << " allocations: " << text;
            EXPECT_LE(queued.size(), 1u) << allowed << " allocations";
            for (const std::string& queuedText : queued)
                EXPECT_EQ(queuedText, text) << allowed << " allocations";
        }
        // The next call gets its own reply, unless memory ran out while a
        // reply was read: that ends the conversation, as when the connection
        // is gone, and a new handle works.
        if (tested.call(handle, storage) != tested.usual) {
            const std::string ended = lastFailureText();
            EXPECT_TRUE(ended == kEndedOutOfMemory || ended == kReadOutOfMemory)
                << "after " << allowed << " allocations: " << ended;
            takeAllErrors();
            TARNO_close_handle(handle);
            handle = TARNO_open_socket("simulated", 1);
            ASSERT_NE(handle, nullptr);
            prepare();
            ASSERT_EQ(tested.call(handle, storage), tested.usual) << "after " << allowed << " allocations";
        }
        takeAllErrors();
    }
    EXPECT_LT(allowed, kMostAllocations);
}

INSTANTIATE_TEST_SUITE_P(EveryInstrumentFunction, InstrumentOutOfMemory,
                         ::testing::ValuesIn(kInstrumentCalls),
                         [](const ::testing::TestParamInfo<InstrumentCall>& info) {
                             return info.param.name;
                         });

TEST_F(SimulatedOutOfMemory, OpenGivesNullUntilItSucceeds) {
    const std::vector<std::function<TARNO_HANDLE()>> opens = {
        [] { return TARNO_open_sn("TS0001"); },
        [] { return TARNO_open_socket("simulated", 1); },
    };
    for (const auto& open : opens) {
        size_t refused = 0;
        TARNO_HANDLE opened = nullptr;
        for (size_t allowed = 0; allowed < kMostAllocations && opened == nullptr; ++allowed) {
            opened = withAllocations<TARNO_HANDLE>(allowed, refused, open);
            if (allowed == 0) {
                EXPECT_GT(refused, 0u);
            }
            if (refused != 0) {
                ASSERT_EQ(opened, nullptr) << allowed << " allocations";
            } else {
                ASSERT_NE(opened, nullptr) << allowed << " allocations";
            }
        }
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(TARNO_Idle(opened), RESULT_OK);
        TARNO_close_handle(opened);
    }
    EXPECT_EQ(takeAllErrors(), std::vector<std::string>{});
}

// These never allocate: with every allocation failing they give their usual
// results.
TEST_F(SimulatedOutOfMemory, CallsThatAllocateNothingGiveTheirUsualResults) {
    ASSERT_EQ(TARNO_Idle(handle), RESULT_OK);
    TARNO_HANDLE closing = TARNO_open_socket("simulated", 1);
    ASSERT_NE(closing, nullptr);
    const std::string refusal = "SYSTem:NEWIp refused: the text contains a line break (CR or LF)";
    ASSERT_EQ(TARNO_SetIPAddress(handle, "1\n"), RESULT_FAILED);
    std::vector<char> list(256, 'x');
    char failure[TARNO_TEXT_CAPACITY] = {};
    char queued[TARNO_TEXT_CAPACITY] = {};
    struct Outcome {
        const char* name;
        int32_t result;
        int32_t usual;
    };
    std::vector<Outcome> outcomes;
    outcomes.reserve(16);
    size_t tried = 0;
    {
        FailingAllocations failing(0);
        outcomes.push_back({"TARNO_Init(1)", TARNO_Init(1), 0});
        outcomes.push_back({"TARNO_Release", TARNO_Release(), 0});
        outcomes.push_back({"TARNO_list", TARNO_list(list.data(), static_cast<int32_t>(list.size())), 3});
        outcomes.push_back({"TARNO_GetLastFailure", TARNO_GetLastFailure(failure, sizeof failure), 0});
        outcomes.push_back({"TARNO_GetError", TARNO_GetError(handle, queued, sizeof queued), 0});
        outcomes.push_back({"TARNO_GetError, none left", TARNO_GetError(handle, queued, sizeof queued), -1});
        outcomes.push_back({"TARNO_SetReplyTimeout", TARNO_SetReplyTimeout(handle, 5000), 0});
        outcomes.push_back({"TARNO_Cancel", TARNO_Cancel(handle), 0});
        outcomes.push_back({"TARNO_SetTCPTimeout", TARNO_SetTCPTimeout(handle, 100), -1});
        TARNO_close_handle(closing);
        tried = failing.tried();
    }
    for (const Outcome& outcome : outcomes) EXPECT_EQ(outcome.result, outcome.usual) << outcome.name;
    EXPECT_EQ(tried, 0u);
    EXPECT_EQ(std::string(list.data(), 6), "TS0001");
    EXPECT_EQ(std::string(failure), refusal);
    EXPECT_EQ(std::string(queued), refusal);
    EXPECT_EQ(TARNO_Idle(closing), RESULT_FAILED);
    EXPECT_EQ(TARNO_Idle(handle), RESULT_OK);
}

}  // namespace
}  // namespace tarno::test

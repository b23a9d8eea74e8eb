// Handles are looked up among the open ones: a closed, never-issued or
// garbage value is refused by every function instead of followed, and a
// handle value is never issued twice.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "support/error_texts.h"
#include "support/library_test.h"
#include "support/loopback_peer.h"
#include "tarno.h"

namespace tarno::test {
namespace {

using LiveHandles = LibraryTest;

struct HandleUse {
    const char* name;
    std::function<int32_t(TARNO_HANDLE)> call;
};

const std::vector<HandleUse>& uses() {
    static const std::vector<HandleUse> all = {
        {"Idle", [](TARNO_HANDLE h) { return TARNO_Idle(h); }},
        {"FetchData",
         [](TARNO_HANDLE h) {
             FetchDataRecord record;
             return TARNO_FetchData(h, &record);
         }},
        {"GetConfig",
         [](TARNO_HANDLE h) {
             char value[TARNO_TEXT_CAPACITY];
             return TARNO_GetConfig(h, "speed", value);
         }},
        {"SetIPAddress", [](TARNO_HANDLE h) { return TARNO_SetIPAddress(h, "10.0.0.2"); }},
        {"SetTCPTimeout", [](TARNO_HANDLE h) { return TARNO_SetTCPTimeout(h, 100); }},
        {"SetReplyTimeout", [](TARNO_HANDLE h) { return TARNO_SetReplyTimeout(h, 100); }},
        {"Cancel", [](TARNO_HANDLE h) { return TARNO_Cancel(h); }},
    };
    return all;
}

PeerScript answeringOk() {
    PeerScript script;
    script.respond = LoopbackPeer::answerEvery("OK\r\n");
    return script;
}

TARNO_HANDLE openOn(const LoopbackPeer& peer) {
    return TARNO_open_socket("127.0.0.1", peer.port());
}

TEST_F(LiveHandles, EveryFunctionRefusesAHandleThatIsNotOpen) {
    LoopbackPeer peer(answeringOk());
    TARNO_HANDLE closed = openOn(peer);
    ASSERT_NE(closed, nullptr);
    TARNO_close_handle(closed);
    int local = 0;
    const std::vector<std::pair<const char*, TARNO_HANDLE>> values = {
        {"closed", closed},
        {"one", reinterpret_cast<TARNO_HANDLE>(uintptr_t{1})},
        {"garbage", reinterpret_cast<TARNO_HANDLE>(uintptr_t{0xdeadbeef})},
        {"all ones", reinterpret_cast<TARNO_HANDLE>(~uintptr_t{0})},
        {"a pointer to other memory", reinterpret_cast<TARNO_HANDLE>(&local)},
    };
    for (const auto& [what, value] : values) {
        SCOPED_TRACE(what);
        for (const HandleUse& use : uses()) EXPECT_EQ(use.call(value), -1) << use.name;
        TARNO_close_handle(value);  // ignored
    }
    EXPECT_TRUE(takeAllErrors().empty()) << "no failure text for a handle that is not open";
}

TEST_F(LiveHandles, AHandleValueIsNeverIssuedTwice) {
    LoopbackPeer peer(answeringOk());
    std::set<TARNO_HANDLE> seen;
    TARNO_HANDLE stale = nullptr;
    for (int i = 0; i < 5; ++i) {
        TARNO_HANDLE handle = openOn(peer);
        ASSERT_NE(handle, nullptr);
        EXPECT_TRUE(seen.insert(handle).second) << "issued again";
        EXPECT_EQ(TARNO_Idle(handle), RESULT_OK);
        if (stale != nullptr) {
            EXPECT_EQ(TARNO_Idle(stale), RESULT_FAILED) << "a stale handle reached a newer one";
        }
        TARNO_close_handle(handle);
        stale = handle;
    }
}

// A close on one thread while another keeps calling: every call ends with a
// result code, none touches the communicator after it is gone.
TEST_F(LiveHandles, ACloseWhileAnotherThreadCallsEndsItsCallsCleanly) {
    LoopbackPeer peer(answeringOk());
    for (int round = 0; round < 3; ++round) {
        TARNO_HANDLE handle = openOn(peer);
        ASSERT_NE(handle, nullptr);
        auto caller = std::async(std::launch::async, [handle] {
            std::set<int32_t> results;
            for (int i = 0; i < 2000; ++i) {
                const int32_t result = TARNO_Idle(handle);
                results.insert(result);
                if (result == RESULT_FAILED) break;
            }
            return results;
        });
        TARNO_close_handle(handle);
        for (const int32_t result : caller.get()) {
            EXPECT_TRUE(result == RESULT_OK || result == RESULT_FAILED || result == RESULT_NOT_QUEUED)
                << result;
        }
        takeAllErrors();
    }
}

}  // namespace
}  // namespace tarno::test

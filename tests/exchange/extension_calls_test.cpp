// The calls beyond the specified interface, over TCP: each thread's own
// failure text, the reply time-out of a handle, and the cancel of its calls.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/error_texts.h"
#include "support/library_test.h"
#include "support/loopback_peer.h"
#include "tarno.h"

namespace tarno::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using ExtensionCalls = LibraryTest;

const std::string kSuffix = " command execute failed. Received message is: ";

// The calling thread's last failure text, or its result code in brackets.
std::string lastFailure() {
    char text[2048] = {};
    const int32_t result = TARNO_GetLastFailure(text, sizeof text);
    return result == 0 ? std::string(text) : "<" + std::to_string(result) + ">";
}

struct OpenedPeer {
    explicit OpenedPeer(PeerScript script)
        : peer(std::move(script)), handle(TARNO_open_socket("127.0.0.1", peer.port())) {}
    ~OpenedPeer() { TARNO_close_handle(handle); }
    LoopbackPeer peer;
    TARNO_HANDLE handle;
};

PeerScript refusingAs(const std::string& name) {
    PeerScript script;
    script.respond = [name](const std::string& line) {
        return line == "MEASure:IDLE" ? std::string("OK\r\n") : "ERROR " + name + " " + line + "\r\n";
    };
    return script;
}

// Eight threads, each with an instrument of its own that refuses with a text
// naming itself: every thread reads back the text of its own last call.
TEST_F(ExtensionCalls, EachThreadGetsTheFailureTextOfItsOwnCall) {
    constexpr size_t kThreads = 8;
    constexpr int kCalls = 100;  // 800 texts: within the queue's 1024
    std::vector<std::future<std::unique_ptr<OpenedPeer>>> opening;
    for (size_t i = 0; i < kThreads; ++i) {
        opening.push_back(std::async(std::launch::async, [i] {
            return std::make_unique<OpenedPeer>(refusingAs("i" + std::to_string(i)));
        }));
    }
    std::vector<std::unique_ptr<OpenedPeer>> instruments;
    for (auto& open : opening) {
        instruments.push_back(open.get());
        ASSERT_NE(instruments.back()->handle, nullptr);
    }
    std::vector<std::future<int>> threads;
    for (size_t i = 0; i < kThreads; ++i) {
        threads.push_back(std::async(std::launch::async, [&, i] {
            int wrong = 0;
            char value[TARNO_TEXT_CAPACITY];
            for (int call = 0; call < kCalls; ++call) {
                const std::string key = "k" + std::to_string(call);
                if (TARNO_GetConfig(instruments[i]->handle, key.c_str(), value) != RESULT_REJECTED) ++wrong;
                const std::string own =
                    "GetConfig" + kSuffix + "ERROR i" + std::to_string(i) + " SYSTem:CONFig? " + key;
                if (lastFailure() != own) ++wrong;
            }
            return wrong;
        }));
    }
    for (auto& thread : threads) EXPECT_EQ(thread.get(), 0);
    // The library-wide queue still holds every text once.
    EXPECT_EQ(takeAllErrors().size(), kThreads * kCalls);
}

TEST_F(ExtensionCalls, TheLastFailureFollowsTheThreadsMostRecentInstrumentCall) {
    EXPECT_EQ(std::async(std::launch::async, lastFailure).get(), "<-1>") << "a thread that made no call";
    OpenedPeer instrument(refusingAs("x"));
    ASSERT_NE(instrument.handle, nullptr);
    ASSERT_EQ(TARNO_Idle(instrument.handle), RESULT_OK);
    EXPECT_EQ(lastFailure(), "<-1>");

    char value[TARNO_TEXT_CAPACITY];
    ASSERT_EQ(TARNO_GetConfig(instrument.handle, "a", value), RESULT_REJECTED);
    const std::string text = "GetConfig" + kSuffix + "ERROR x SYSTem:CONFig? a";
    const int32_t fits = static_cast<int32_t>(text.size()) + 1;
    std::vector<char> buffer(text.size() + 1, '#');
    EXPECT_EQ(TARNO_GetLastFailure(nullptr, fits), -2);
    EXPECT_EQ(TARNO_GetLastFailure(buffer.data(), fits - 1), -2);
    EXPECT_EQ(buffer[0], '#') << "written although too small";
    EXPECT_EQ(TARNO_GetLastFailure(buffer.data(), fits), 0);
    EXPECT_EQ(std::string(buffer.data()), text);
    EXPECT_EQ(lastFailure(), text) << "taken by the first read";
    // Other functions are no instrument calls: the text stays.
    char list[512];
    TARNO_list(list, sizeof list);
    EXPECT_EQ(lastFailure(), text);
    EXPECT_EQ(takeAllErrors(), std::vector<std::string>{text}) << "the queue keeps it too";

    // A call that fails without a failure text leaves an empty one.
    EXPECT_EQ(TARNO_Idle(nullptr), RESULT_FAILED);
    EXPECT_EQ(lastFailure(), "");
    ASSERT_EQ(TARNO_Idle(instrument.handle), RESULT_OK);
    EXPECT_EQ(lastFailure(), "<-1>");
}

TEST_F(ExtensionCalls, TheReplyTimeoutTakesOneMillisecondToOneHourOnALiveHandle) {
    OpenedPeer instrument(refusingAs("x"));
    ASSERT_NE(instrument.handle, nullptr);
    const struct {
        int32_t milliseconds;
        int32_t result;
    } cases[] = {{0, -1}, {-5, -1}, {1, 0}, {20000, 0}, {3600000, 0}, {3600001, -1}, {INT32_MAX, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(TARNO_SetReplyTimeout(instrument.handle, c.milliseconds), c.result) << c.milliseconds;
    }
    EXPECT_EQ(TARNO_SetReplyTimeout(nullptr, 1000), -1);
    EXPECT_EQ(TARNO_Cancel(nullptr), -1);
    EXPECT_EQ(TARNO_Cancel(instrument.handle), 0) << "nothing in progress";
    EXPECT_EQ(TARNO_Idle(instrument.handle), RESULT_OK) << "usable after a cancel of nothing";
}

TEST_F(ExtensionCalls, TheReplyTimeoutEndsTheWaitOnASilentInstrument) {
    OpenedPeer silent{PeerScript{}};
    ASSERT_NE(silent.handle, nullptr);
    ASSERT_EQ(TARNO_SetReplyTimeout(silent.handle, 300), 0);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(TARNO_Idle(silent.handle), RESULT_FAILED);
    const Clock::duration took = Clock::now() - start;
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 3s);
    EXPECT_EQ(takeAllErrors(), std::vector<std::string>{""});
}

// Holds the answer to the configuration query "held" until released.
class HeldAnswer {
public:
    PeerScript script() {
        PeerScript script;
        script.respond = [this](const std::string& line) {
            if (line == "SYSTem:CONFig? held") {
                std::unique_lock<std::mutex> lock(mutex_);
                released_.wait_for(lock, 10s, [this] { return open_; });
                return std::string("held-value\r\n");
            }
            if (line == "MEASure:IDLE") return std::string("OK\r\n");
            return line.substr(line.find(' ') + 1) + "\r\n";
        };
        return script;
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        released_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool open_ = false;
};

// A cancel from another thread ends the call in progress and the calls in
// line at once; the handle stays usable, and the cancelled command's late
// reply (a text where the next call wants "OK") is taken by no later call.
TEST_F(ExtensionCalls, CancelEndsTheCallsAndTheLateReplyReachesNoLaterCall) {
    HeldAnswer answer;
    OpenedPeer instrument(answer.script());
    ASSERT_NE(instrument.handle, nullptr);
    const auto cancelledCall = [&](auto call) {
        return std::async(std::launch::async, [&, call] {
            const int32_t result = call();
            return std::make_pair(result, lastFailure());
        });
    };
    char value[TARNO_TEXT_CAPACITY] = "untouched";
    auto inProgress = cancelledCall([&] { return TARNO_GetConfig(instrument.handle, "held", value); });
    ASSERT_TRUE(instrument.peer.waitForLines(1));
    std::vector<std::future<std::pair<int32_t, std::string>>> inLine;
    for (int i = 0; i < 2; ++i)
        inLine.push_back(cancelledCall([&] { return TARNO_Idle(instrument.handle); }));
    std::this_thread::sleep_for(200ms);  // in line, on a busy machine too

    const Clock::time_point start = Clock::now();
    EXPECT_EQ(TARNO_Cancel(instrument.handle), 0);
    const std::pair<int32_t, std::string> cancelled(RESULT_FAILED, "Command cancelled");
    EXPECT_EQ(inProgress.get(), cancelled);
    for (auto& call : inLine) EXPECT_EQ(call.get(), cancelled);
    EXPECT_LT(Clock::now() - start, 500ms);
    EXPECT_STREQ(value, "untouched");
    EXPECT_EQ(takeAllErrors(), std::vector<std::string>(3, "Command cancelled"));

    auto next = std::async(std::launch::async, [&] { return TARNO_Idle(instrument.handle); });
    std::this_thread::sleep_for(200ms);  // written: the late reply comes while it waits
    answer.release();
    EXPECT_EQ(next.get(), RESULT_OK);
    EXPECT_EQ(TARNO_GetConfig(instrument.handle, "after", value), RESULT_OK);
    EXPECT_STREQ(value, "after");
    EXPECT_EQ(instrument.peer.lines(),
              (std::vector<std::string>{"SYSTem:CONFig? held", "MEASure:IDLE", "SYSTem:CONFig? after"}))
        << "the calls in line were written";
    EXPECT_TRUE(takeAllErrors().empty());
}

}  // namespace
}  // namespace tarno::test

#pragma once

// Closing a handle while calls on it wait: one call waits for a reply that
// never comes, others wait in line behind it; then one more call is made on
// the closed handle. The handle's reply time-out must be long (seconds), so
// that only the close can end the calls in time.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/communicator.h"
#include "support/error_texts.h"
#include "tarno.h"

namespace tarno::test {

using HandleCall = std::function<int32_t(TARNO_HANDLE)>;

struct ClosingOutcome {
    int32_t unanswered = 0;       // the call whose reply never comes
    std::vector<int32_t> inLine;  // the calls behind it
    int32_t afterClose = 0;       // the call made on the closed handle
    std::chrono::steady_clock::duration closeTook{};
};

inline ClosingOutcome closeWhileCallsWait(TARNO_HANDLE handle, const HandleCall& unanswered,
                                          const std::vector<HandleCall>& inLine) {
    using namespace std::chrono_literals;
    constexpr auto kSettle = 250ms;  // for the threads to be inside their calls, on a busy machine too
    ClosingOutcome outcome;
    auto first = std::async(std::launch::async, unanswered, handle);
    std::this_thread::sleep_for(kSettle);
    std::vector<std::future<int32_t>> waiting;
    for (const HandleCall& call : inLine) waiting.push_back(std::async(std::launch::async, call, handle));
    std::this_thread::sleep_for(kSettle);
    const auto start = std::chrono::steady_clock::now();
    TARNO_close_handle(handle);
    outcome.closeTook = std::chrono::steady_clock::now() - start;
    outcome.afterClose = TARNO_Idle(handle);
    outcome.unanswered = first.get();
    for (auto& call : waiting) outcome.inLine.push_back(call.get());
    return outcome;
}

// What every kind of handle gives: the close ends the unanswered call at once
// instead of at its time-out, each call in line fails with a text of its own,
// and the closed handle is no handle any more.
inline void expectEveryCallReleased(const ClosingOutcome& outcome, size_t inLine) {
    using namespace std::chrono_literals;
    EXPECT_EQ(outcome.unanswered, RESULT_FAILED);
    EXPECT_EQ(outcome.inLine, std::vector<int32_t>(inLine, RESULT_FAILED));
    EXPECT_EQ(outcome.afterClose, RESULT_FAILED);
    EXPECT_LT(outcome.closeTook, 2s);
    std::vector<std::string> texts = takeAllErrors();
    std::sort(texts.begin(), texts.end());
    std::vector<std::string> expected(inLine, std::string(kHandleClosedText));
    expected.emplace_back(kClosedInCallText);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
}

}  // namespace tarno::test

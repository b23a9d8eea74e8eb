#pragma once

// Closing a handle while calls on it wait: one call waits for a reply that
// never comes, others wait in line behind it, and one more is made while the
// close is under way. The handle's reply time-out must leave room for the
// steps (a few hundred milliseconds each).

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
    int32_t unanswered = 0;          // the call whose reply never comes
    std::vector<int32_t> inLine;     // the calls behind it
    int32_t duringClose = 0;         // the call made while the close waits
    bool closeStillRunning = false;  // when that call returned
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
    auto closing = std::async(std::launch::async, [handle] { TARNO_close_handle(handle); });
    std::this_thread::sleep_for(kSettle);
    outcome.duringClose = TARNO_Idle(handle);
    outcome.closeStillRunning = closing.wait_for(0s) != std::future_status::ready;
    closing.get();
    outcome.unanswered = first.get();
    for (auto& call : waiting) outcome.inLine.push_back(call.get());
    return outcome;
}

// What every kind of handle gives: the unanswered call fails at its reply
// time-out with one of unansweredTexts, each call in line fails at once with a
// text of its own, and the call made during the close is not queued.
inline void expectEveryCallReleased(const ClosingOutcome& outcome, size_t inLine,
                                    const std::vector<std::string>& unansweredTexts) {
    EXPECT_EQ(outcome.unanswered, RESULT_FAILED);
    EXPECT_EQ(outcome.inLine, std::vector<int32_t>(inLine, RESULT_FAILED));
    EXPECT_EQ(outcome.duringClose, RESULT_NOT_QUEUED);
    EXPECT_TRUE(outcome.closeStillRunning);
    std::vector<std::string> texts = takeAllErrors();
    ASSERT_EQ(texts.size(), inLine + 1) << ::testing::PrintToString(texts);
    const std::string unanswered = texts.back();  // the time-out, last
    texts.pop_back();
    EXPECT_EQ(texts, std::vector<std::string>(inLine, std::string(kHandleClosedText)));
    EXPECT_NE(std::find(unansweredTexts.begin(), unansweredTexts.end(), unanswered), unansweredTexts.end())
        << "unanswered call's text: \"" << unanswered << '"';
}

}  // namespace tarno::test

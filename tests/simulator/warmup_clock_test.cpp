// The warm-up worked out at each question, against a clock the test moves.

#include "simulator/warmup_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "simulator/time_scale.h"
#include "simulator_probe.h"

namespace tarno::test {
namespace {

using std::chrono::milliseconds;

// At each instrument time (ms from construction): a skip, or a question and
// the count it must get.
struct Step {
    // Times within a case never go backwards, and they are real milliseconds even when the clock
    // is sped up.
    int64_t at_ms;
    bool skip;
    // Not looked at for a skip, so those rows carry a 0 there.
    int32_t expected;
};
struct WarmupCase {
    const char* name;
    int32_t speed_up;
    std::vector<Step> steps;
};

constexpr bool kSkip = true;
constexpr bool kAsk = false;

// The count stands at 14 from time 0 and drops at each whole second after construction: at 7500 ms
// seven drops give 7, and at 15000 ms it reaches -1 and stays. A skip sets it to 1 without moving
// those seconds, so after a skip at 3500 it reaches 0 at 4000, not 4500. After the end no drops
// follow, so a late skip stays at 1. At ten times the speed a second lasts 100 ms.
const WarmupCase kCases[] = {
    {"CountsDownOncePerSecond",
     1,
     {{0, kAsk, 14},
      {999, kAsk, 14},
      {1000, kAsk, 13},
      {7500, kAsk, 7},
      {14000, kAsk, 0},
      {14999, kAsk, 0},
      {15000, kAsk, -1},
      {600000, kAsk, -1}}},
    {"AnsweredLateTakesEveryMissedStep", 1, {{20000, kAsk, -1}}},
    {"SkipGoesOnFromOne",
     1,
     {{3500, kSkip, 0}, {3500, kAsk, 1}, {3999, kAsk, 1}, {4000, kAsk, 0}, {5000, kAsk, -1}}},
    {"SkipAtZeroStartsFromOneAgain",
     1,
     {{14500, kSkip, 0}, {14500, kAsk, 1}, {15000, kAsk, 0}, {16000, kAsk, -1}}},
    {"SkipTwiceCountsFromTheLatest",
     1,
     {{2500, kSkip, 0}, {3200, kSkip, 0}, {3900, kAsk, 1}, {4000, kAsk, 0}, {5000, kAsk, -1}}},
    {"SkipAfterTheEndStaysAtOne",
     1,
     {{16000, kAsk, -1}, {16000, kSkip, 0}, {16000, kAsk, 1}, {600000, kAsk, 1}}},
    {"SpedUpSecondsAreShorter", 10, {{100, kAsk, 13}, {1400, kAsk, 0}, {1500, kAsk, -1}}},
};

class WarmupClock : public ::testing::TestWithParam<WarmupCase> {};

TEST_P(WarmupClock, AnswersAsTheCountdownWould) {
    const WarmupCase& warmupCase = GetParam();
    const SpeedUp speed(warmupCase.speed_up);
    // Time points are made up from this fixed start and no real clock is read, so limits such as
    // 999 and 1000 ms can be tested exactly.
    const warmup_clock::time_point start{std::chrono::hours(1)};
    warmup_clock clock(15, start);
    // One clock serves all steps of a case, so a skip affects each later answer.
    for (const Step& step : warmupCase.steps) {
        const warmup_clock::time_point at = start + milliseconds(step.at_ms);
        if (step.skip) {
            clock.skip(at);
        } else {
            EXPECT_EQ(clock.remaining(at), step.expected) << "at " << step.at_ms << " ms";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WarmupClock, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WarmupCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tarno::test

// The simulated instrument's timed procedures. Each flow runs once with the
// simulated clock sped up and once at the instrument's own speed, as separate
// tests so that the slow ones run side by side.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "simulator_probe.h"

namespace tarno::test {
namespace {

constexpr int32_t kFast = 10;

std::chrono::nanoseconds steps(double count, int32_t speedUp) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(count * std::chrono::duration<double>(1.0) /
                                                                speedUp);
}

struct Answer {
    std::string reply;
    Clock::time_point received;
};

// Asks line every interval until done(reply) or the deadline.
template <class Done>
std::vector<Answer> pollUntil(SimulatorProbe& probe, std::string_view line, std::chrono::nanoseconds interval,
                              std::chrono::nanoseconds limit, Done&& done) {
    std::vector<Answer> answers;
    const Clock::time_point deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        const std::optional<std::string> reply = probe.ask(line);
        if (!reply) break;
        answers.push_back({*reply, Clock::now()});
        if (done(*reply)) break;
        std::this_thread::sleep_for(interval);
    }
    return answers;
}

// Polls "MEASure:COMPlete?" until it answers "1"; every earlier answer is
// "0", and the "1" comes no earlier than duration after start.
void expectCompletesAfter(SimulatorProbe& probe, Clock::time_point start, std::chrono::nanoseconds duration) {
    const std::vector<Answer> answers =
        pollUntil(probe, "MEASure:COMPlete?", duration / 20, duration * 3 + 10s,
                  [](const std::string& reply) { return reply == "1"; });
    ASSERT_GE(answers.size(), 2u) << "never reported running, or never finished";
    EXPECT_EQ(answers.back().reply, "1");
    EXPECT_GE(answers.back().received - start, duration);
    for (size_t i = 0; i + 1 < answers.size(); ++i) EXPECT_EQ(answers[i].reply, "0") << "answer " << i;
}

void checkQtfScanFlow(int32_t speedUp) {
    SpeedUp speed(speedUp);
    SimulatorProbe probe;
    const Clock::time_point scanStart = Clock::now();
    ASSERT_EQ(probe.ask("MEASure:QTFScan 1.000,2.000,3.000,4.000,5.000,6.000,7.000,8.000,9"), "OK");
    // Half-way through the scan a peak sweep starts; the scan is reported
    // first, and its "1" only once: the next answer is the sweep's "0".
    std::vector<Answer> answers = pollUntil(probe, "MEASure:COMPlete?", steps(0.1, speedUp),
                                            steps(5, speedUp), [](const std::string&) { return false; });
    const Clock::time_point sweepStart = Clock::now();
    ASSERT_EQ(probe.ask("MEASure:PEAKsweep 1.000,2.000,3,4,5,6.000,7.000,8.000,9.000,10"), "OK");
    int32_t ones = 0;
    const std::vector<Answer> later =
        pollUntil(probe, "MEASure:COMPlete?", steps(0.1, speedUp), steps(40, speedUp) + 10s,
                  [&ones](const std::string& reply) { return reply == "1" && ++ones == 2; });
    answers.insert(answers.end(), later.begin(), later.end());

    std::string pattern;
    for (const Answer& answer : answers) pattern += answer.reply;
    const size_t firstOne = pattern.find('1');
    ASSERT_NE(firstOne, std::string::npos) << pattern;
    EXPECT_GT(firstOne, 0u) << pattern;
    EXPECT_EQ(pattern.find_first_not_of('0'), firstOne) << pattern;
    ASSERT_EQ(pattern.substr(firstOne, 2), "10") << pattern;
    EXPECT_EQ(pattern.find('1', firstOne + 1), pattern.size() - 1) << pattern;
    EXPECT_GE(answers[firstOne].received - scanStart, steps(10, speedUp));
    EXPECT_GE(answers.back().received - sweepStart, steps(10, speedUp));

    // The scan's countdown is never re-armed: a second scan is complete at
    // once.
    ASSERT_EQ(probe.ask("MEASure:QTFScan 1.000,2.000,3.000,4.000,5.000,6.000,7.000,8.000,9"), "OK");
    EXPECT_EQ(probe.ask("MEASure:COMPlete?"), "1");
    EXPECT_EQ(probe.ask("MEASure:COMPlete?"), "1");
}

TEST(SimulatedTiming, QtfScanSpedUp) {
    checkQtfScanFlow(kFast);
}
TEST(SimulatedTiming, QtfScanInRealTime) {
    checkQtfScanFlow(1);
}

void checkPeakSweepFlow(int32_t speedUp) {
    SpeedUp speed(speedUp);
    SimulatorProbe probe;
    for (int sweep = 0; sweep < 2; ++sweep) {
        SCOPED_TRACE(sweep);
        const Clock::time_point start = Clock::now();
        ASSERT_EQ(probe.ask("MEASure:PEAKsweep 1.500,2.500,3,4,5,6.000,7.000,8.000,9.000,10"), "OK");
        expectCompletesAfter(probe, start, steps(10, speedUp));
        EXPECT_EQ(probe.ask("MEASure:COMPlete?"), "1");
    }
}

TEST(SimulatedTiming, PeakSweepSpedUp) {
    checkPeakSweepFlow(kFast);
}
TEST(SimulatedTiming, PeakSweepInRealTime) {
    checkPeakSweepFlow(1);
}

struct DataLine {
    std::vector<std::string> fields;
    Clock::time_point received;
};

DataLine fetch(SimulatorProbe& probe) {
    const std::optional<std::string> reply = probe.ask("MEASure:FETChdata?");
    EXPECT_TRUE(reply.has_value());
    return {fieldValues(reply.value_or("")), Clock::now()};
}

void checkFetchPause(int32_t speedUp) {
    SpeedUp speed(speedUp);
    SimulatorProbe probe;
    const Clock::time_point start = Clock::now();
    const DataLine first = fetch(probe);
    ASSERT_EQ(first.fields.size(), 26u);
    EXPECT_EQ(first.fields[1], "1");
    EXPECT_EQ(first.fields[2], "0");
    // The second reply comes only after the pause that follows the first.
    const DataLine second = fetch(probe);
    ASSERT_EQ(second.fields.size(), 26u);
    EXPECT_EQ(second.fields[1], "2");
    EXPECT_GE(second.received - start, steps(1, speedUp));
    const int64_t milliseconds = std::stoll(second.fields[2]);
    EXPECT_GE(milliseconds, std::chrono::duration_cast<std::chrono::milliseconds>(steps(1, speedUp)).count());
    EXPECT_LE(milliseconds,
              std::chrono::duration_cast<std::chrono::milliseconds>(second.received - start).count());
}

TEST(SimulatedTiming, FetchPauseSpedUp) {
    checkFetchPause(kFast);
}
TEST(SimulatedTiming, FetchPauseInRealTime) {
    checkFetchPause(1);
}

const char* const kOnPeak = "MEASure:ONPEak 1,0.500,2.000,3,4.250,5,6,7,8,9.875";

void checkOnPeakSettling(int32_t speedUp) {
    SpeedUp speed(speedUp);
    SimulatorProbe probe;
    // Settling shows as field 23: 1 before any on-peak measurement.
    EXPECT_EQ(fetch(probe).fields.at(23), "1");
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(probe.ask(kOnPeak), "OK");
    std::vector<DataLine> lines;
    while (lines.size() < 60) {
        lines.push_back(fetch(probe));
        if (lines.back().fields.at(23) != "1") break;
    }
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back().fields.at(23), "0");
    EXPECT_GE(lines.back().received - start, steps(10, speedUp));
    // The on-peak start reset the fetch counter and its time base.
    EXPECT_EQ(lines.front().fields.at(1), "1");
    EXPECT_EQ(lines.front().fields.at(2), "0");
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].fields.at(1), std::to_string(i + 1));
    // The settling does not show in the completion query.
    EXPECT_EQ(probe.ask("MEASure:COMPlete?"), "1");
    // A new start settles anew.
    ASSERT_EQ(probe.ask(kOnPeak), "OK");
    const DataLine restarted = fetch(probe);
    EXPECT_EQ(restarted.fields.at(23), "1");
    EXPECT_EQ(restarted.fields.at(1), "1");
}

TEST(SimulatedTiming, OnPeakSettlingSpedUp) {
    checkOnPeakSettling(kFast);
}
TEST(SimulatedTiming, OnPeakSettlingInRealTime) {
    checkOnPeakSettling(1);
}

// At the instrument's speed, so that the stop clearly comes within the ten
// seconds of the settling.
TEST(SimulatedTiming, StopEndsTheOnPeakSettlingEarly) {
    SimulatorProbe probe;
    ASSERT_EQ(probe.ask(kOnPeak), "OK");
    EXPECT_EQ(fetch(probe).fields.at(23), "1");
    ASSERT_EQ(probe.ask("MEASure:STOP"), "OK");
    EXPECT_EQ(fetch(probe).fields.at(23), "0");
    // Stopping again, with no settling recorded, answers at once.
    ASSERT_EQ(probe.ask("MEASure:STOP"), "OK");
    // And the next start settles anew.
    ASSERT_EQ(probe.ask(kOnPeak), "OK");
    EXPECT_EQ(fetch(probe).fields.at(23), "1");
}

// A procedure started again while it runs counts its whole duration from the
// latest start.
struct RestartCase {
    const char* name;
    const char* start;
    // How the end shows: the completion query answers "1", or the data
    // line's settling field turns 0.
    bool shownByDataLine;
};

void PrintTo(const RestartCase& c, std::ostream* out) {
    *out << c.name;
}

class RestartedProcedure : public ::testing::TestWithParam<RestartCase> {};

TEST_P(RestartedProcedure, EndsTenSecondsAfterTheLatestStart) {
    const RestartCase& c = GetParam();
    constexpr int32_t kSpeedUp = 4;
    SpeedUp speed(kSpeedUp);
    SimulatorProbe probe;
    ASSERT_EQ(probe.ask(c.start), "OK");
    // Late in a second of the first run, so that a count that went on from
    // the first start would end most of a second early.
    std::this_thread::sleep_for(steps(2.7, kSpeedUp));
    // Taken before the restart is sent: the simulator starts its count later,
    // however long the exchange takes.
    const Clock::time_point restart = Clock::now();
    ASSERT_EQ(probe.ask(c.start), "OK");
    // Half a second off the whole seconds after the restart: a data line
    // is answered only a second after the one before it.
    std::this_thread::sleep_for(steps(0.5, kSpeedUp));

    const char* query = c.shownByDataLine ? "MEASure:FETChdata?" : "MEASure:COMPlete?";
    auto ended = [&c](const std::string& reply) {
        return c.shownByDataLine ? fieldValues(reply).at(23) == "0" : reply == "1";
    };
    const std::vector<Answer> answers =
        pollUntil(probe, query, steps(0.05, kSpeedUp), steps(30, kSpeedUp), ended);
    ASSERT_FALSE(answers.empty());
    EXPECT_TRUE(ended(answers.back().reply)) << "never ended";
    EXPECT_GE(answers.back().received - restart, steps(10, kSpeedUp));
    for (size_t i = 0; i + 1 < answers.size(); ++i) EXPECT_FALSE(ended(answers[i].reply)) << "answer " << i;
}

const RestartCase kRestartCases[] = {
    {"QtfScan", "MEASure:QTFScan 1.000,2.000,3.000,4.000,5.000,6.000,7.000,8.000,9", false},
    {"PeakSweep", "MEASure:PEAKsweep 1.500,2.500,3,4,5,6.000,7.000,8.000,9.000,10", false},
    {"OnPeakSettling", kOnPeak, true},
};

INSTANTIATE_TEST_SUITE_P(Procedures, RestartedProcedure, ::testing::ValuesIn(kRestartCases),
                         [](const ::testing::TestParamInfo<RestartCase>& info) { return info.param.name; });

int32_t warmup(SimulatorProbe& probe) {
    return std::stoi(probe.ask("SYSTem:WARMup?").value_or("99"));
}

void checkWarmup(int32_t speedUp) {
    SpeedUp speed(speedUp);
    const Clock::time_point start = Clock::now();
    SimulatorProbe probe;
    const std::vector<Answer> answers =
        pollUntil(probe, "SYSTem:WARMup?", steps(0.25, speedUp), steps(45, speedUp) + 10s,
                  [](const std::string& reply) { return reply == "-1"; });
    ASSERT_FALSE(answers.empty());
    const int32_t first = std::stoi(answers.front().reply);
    // Right after construction (clearly so at the instrument's speed).
    if (speedUp == 1) {
        EXPECT_TRUE(first == 14 || first == 15) << first;
    }
    EXPECT_LE(first, 15);
    EXPECT_EQ(answers.back().reply, "-1");
    EXPECT_GE(answers.back().received - start, steps(15, speedUp));
    std::vector<int32_t> seen;
    for (const Answer& answer : answers) seen.push_back(std::stoi(answer.reply));
    EXPECT_TRUE(std::is_sorted(seen.rbegin(), seen.rend())) << "the count went up";
    if (speedUp == 1) {
        // Polled four times a second, every whole second shows.
        for (int32_t value = 14; value >= 0; --value) {
            EXPECT_NE(std::find(seen.begin(), seen.end(), value), seen.end()) << value;
        }
    }
    // Once over, the warm-up stays over.
    std::this_thread::sleep_for(steps(2, speedUp));
    EXPECT_EQ(warmup(probe), -1);
    // Skipping it afterwards leaves the count at 1 for good.
    ASSERT_EQ(probe.ask("SENSor:SKIPwarmup"), "OK");
    EXPECT_EQ(warmup(probe), 1);
    std::this_thread::sleep_for(steps(3, speedUp));
    EXPECT_EQ(warmup(probe), 1);
}

TEST(SimulatedTiming, WarmupSpedUp) {
    checkWarmup(kFast);
}
TEST(SimulatedTiming, WarmupInRealTime) {
    checkWarmup(1);
}

void checkSkipWarmup(int32_t speedUp) {
    SpeedUp speed(speedUp);
    SimulatorProbe probe;
    ASSERT_EQ(probe.ask("SENSor:SKIPwarmup"), "OK");
    const std::vector<Answer> answers =
        pollUntil(probe, "SYSTem:WARMup?", steps(0.1, speedUp), steps(15, speedUp) + 5s,
                  [](const std::string& reply) { return reply == "-1"; });
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back().reply, "-1");
    // The count went on from 1, not from where the warm-up stood.
    for (const Answer& answer : answers) {
        EXPECT_TRUE(answer.reply == "1" || answer.reply == "0" || answer.reply == "-1") << answer.reply;
    }
}

TEST(SimulatedTiming, SkipWarmupSpedUp) {
    checkSkipWarmup(kFast);
}
TEST(SimulatedTiming, SkipWarmupInRealTime) {
    checkSkipWarmup(1);
}

}  // namespace
}  // namespace tarno::test

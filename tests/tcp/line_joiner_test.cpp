// A short text waits for its line end and leaves with it in one write; other
// writes go through as they come.

#include "transport/line_joiner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarno::test {
namespace {

// Writes go through a joiner in order, and each send it makes is recorded as one entry. The
// expected list therefore fixes the number of sends as well as their bytes: "A" and "\r\n" leaving
// separately would fail where "A\r\n" is expected, though the wire carries the same bytes.
struct JoinCase {
    const char* name;
    std::vector<std::string> engineWrites;
    std::vector<std::string> sent;
};

// One byte over the limit and exactly at it: the limit is inclusive, so the first text goes alone
// and the second waits for its line end.
const std::string kLongText(LineJoiner::kLongestHeld + 1, 'x');
const std::string kLongestHeldText(LineJoiner::kLongestHeld, 'y');

const std::vector<JoinCase>& joinCases() {
    static const std::vector<JoinCase> cases = {
        {"ShortTextLeavesWithItsLineEnd", {"MEASure:IDLE", "\r\n"}, {"MEASure:IDLE\r\n"}},
        {"LongestHeldText", {kLongestHeldText, "\r\n"}, {kLongestHeldText + "\r\n"}},
        {"LongerTextGoesAlone", {kLongText, "\r\n"}, {kLongText, "\r\n"}},
        {"WholeLineGoesAsItIs", {"A\r\n", "B\r\n"}, {"A\r\n", "B\r\n"}},
        {"EmptyTextIsNotHeld", {"", "\r\n"}, {"", "\r\n"}},
        {"OneLineAfterAnother", {"A", "\r\n", "B", "\r\n"}, {"A\r\n", "B\r\n"}},
        {"EmptyWriteLeavesTheTextHeld", {"A", "", "\r\n"}, {"", "A\r\n"}},
        {"LongWriteAfterAHeldTextGoesAfterIt", {"A", kLongText + "\r\n"}, {"A", kLongText + "\r\n"}},
    };
    return cases;
}

class LineJoining : public ::testing::TestWithParam<JoinCase> {};

TEST_P(LineJoining, SendsWhatTheInstrumentShouldGet) {
    LineJoiner joiner;
    std::vector<std::string> sent;
    const auto send = [&](const char* bytes, int32_t count) {
        sent.emplace_back(bytes == nullptr ? "" : std::string(bytes, static_cast<size_t>(count)));
        return count;
    };
    for (const std::string& write : GetParam().engineWrites) {
        const auto length = static_cast<int32_t>(write.size());
        // True from holds() means the joiner has kept the text and there is nothing to send yet.
        // On false the same write must be passed on, which also releases a held text.
        if (!joiner.holds(write.data(), length)) joiner.writeAfterHeld(write.data(), length, send);
    }
    EXPECT_EQ(sent, GetParam().sent);
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, LineJoining, ::testing::ValuesIn(joinCases()),
                         [](const ::testing::TestParamInfo<JoinCase>& info) { return info.param.name; });

TEST(LineJoiner, AFailedSendOfTheJoinedLineIsReportedAndNothingStaysHeld) {
    LineJoiner joiner;
    ASSERT_TRUE(joiner.holds("A", 1));
    // The send's error code comes back unchanged in place of a count.
    EXPECT_EQ(joiner.writeAfterHeld("\r\n", 2, [](const char*, int32_t) { return -10054; }), -10054);
    std::string next;
    joiner.writeAfterHeld("B\r\n", 3, [&](const char* bytes, int32_t count) {
        next.assign(bytes, static_cast<size_t>(count));
        return 0;
    });
    EXPECT_EQ(next, "B\r\n");
}

// A write of nothing (no data, or a length of zero or less) goes through as it
// is and leaves the held text for the line end that follows.
TEST(LineJoiner, AWriteOfNothingLeavesTheTextHeld) {
    struct Nothing {
        const char* data;
        int32_t length;
    };
    for (const Nothing nothing :
         {Nothing{nullptr, 0}, Nothing{nullptr, 2}, Nothing{"\r\n", 0}, Nothing{"\r\n", -1}}) {
        // A fresh joiner for each case, so that the one held "A" is its own.
        LineJoiner joiner;
        ASSERT_TRUE(joiner.holds("A", 1));
        std::vector<std::string> sent;
        const auto send = [&](const char* bytes, int32_t count) {
            // A negative count cast to size_t would become a huge length, and a null pointer has
            // no bytes to read, so both are recorded as empty.
            sent.emplace_back(
                bytes == nullptr || count <= 0 ? "" : std::string(bytes, static_cast<size_t>(count)));
            return count;
        };
        // The result is what the send returned, here the length passed in: -1 comes back as -1,
        // with the held byte not counted.
        EXPECT_EQ(joiner.writeAfterHeld(nothing.data, nothing.length, send), nothing.length);
        joiner.writeAfterHeld("\r\n", 2, send);
        EXPECT_EQ(sent, (std::vector<std::string>{"", "A\r\n"})) << nothing.length;
    }
}

}  // namespace
}  // namespace tarno::test

// Resonance fit, peak tracking and TEC readings: floats by position.

#include "commands/float_reading_commands.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "reply_parsing.h"

namespace tarno::test {
namespace {

// Put into each float before a parse. No case expects -77 as a parsed value, so finding it
// afterwards means the float was not written.
constexpr float kOld = -77;

// The expected floats after a reply; nullopt where the old value must stay.
struct Case {
    std::string reply;
    bool accepted;
    std::vector<std::optional<float>> expected;
};

// The size check is an ASSERT so that a case with too few expected values ends here, before the
// loop indexes past them.
void expectFloats(const std::vector<float>& actual, const Case& c) {
    ASSERT_EQ(actual.size(), c.expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i], c.expected[i].value_or(kOld)) << c.reply << " #" << i;
}

// Too few fields are refused before anything is stored, so "f=1,g=2" leaves even the first float
// old. A bad field stops later: "f=1,g=x,q=3" stores 1, then leaves FWH and Q old although q is
// valid. Keys are not compared, only positions.
TEST(QfitCommand, ReadsThreeFloats) {
    const std::optional<float> old;
    const Case cases[] = {
        {"f_center=12500,FWH=0,Q=2100", true, {12500, 0, 2100}},
        {"f=1.5e3,g=-2.25,q=3,extra=x", true, {1500, -2.25f, 3}},
        {"f=1,g=2", false, {old, old, old}},
        {"ERROR", false, {old, old, old}},
        {"f=1,g=x,q=3", false, {1, old, old}},
        {"f=1,g=2,q", false, {1, 2, old}},
        {"f=1e39,g=2,q=3", false, {old, old, old}},
    };
    for (const Case& c : cases) {
        QfitRecord record{kOld, kOld, kOld};
        EXPECT_EQ(parse<QfitCommand>(c.reply, "QFit", &record), c.accepted) << c.reply;
        expectFloats({record.f_center, record.FWH, record.Q}, c);
    }
}

// A missing value in field 0 keeps both floats old, while a missing key in field 1 comes too late
// to undo the 1 already stored.
TEST(TrackPeakCommand, ReadsTwoFloats) {
    const std::optional<float> old;
    const Case cases[] = {
        {"dc_setpoint_peak=110,signal_peak=10", true, {110, 10}},
        {"dc_setpoint_peak=110,signal_peak=10,extra=1", true, {110, 10}},
        {"dc_setpoint_peak=110", false, {old, old}},
        {"ERROR 3", false, {old, old}},
        {"d=,s=1", false, {old, old}},
        {"d=1,=1", false, {1, old}},
    };
    for (const Case& c : cases) {
        TrackPeakRecord record{kOld, kOld};
        EXPECT_EQ(parse<TrackPeakCommand>(c.reply, "TrackPeak", &record), c.accepted) << c.reply;
        expectFloats({record.dc_setpoint_peak, record.signal_peak}, c);
    }
}

// Both fields may carry the same key, so order alone decides which pointer is filled. ",a=1,,"
// counts as one field and is refused. An infinity written out as "-inf" is accepted, unlike 1e39
// above, which overflows.
TEST(TecCommand, ReadsFieldZeroIntoTheFirstPointerAndFieldOneIntoTheSecond) {
    const std::optional<float> old;
    const Case cases[] = {
        {"a=20,a=0", true, {20, 0}},
        {"a=20.5,a=-0.25", true, {20.5f, -0.25f}},
        {"a=1,a=2,a", true, {1, 2}},  // fields after the second are not read
        {",a=1,,", false, {old, old}},
        {"a=20.5", false, {old, old}},
        {"a=20.5,a=bad", false, {20.5f, old}},
        {"ERROR", false, {old, old}},
        {"a=-inf,a=1e-3x", true, {-std::numeric_limits<float>::infinity(), 0.001f}},
    };
    for (const Case& c : cases) {
        // Both are reset for every case, so a value from an earlier reply cannot pass for a new
        // one.
        float first = kOld, second = kOld;
        EXPECT_EQ(parse<TecCommand>(c.reply, "TEC", &first, &second), c.accepted) << c.reply;
        expectFloats({first, second}, c);
    }
}

}  // namespace
}  // namespace tarno::test

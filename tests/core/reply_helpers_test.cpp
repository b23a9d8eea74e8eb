/*
 * Runs tables of reply texts through the helpers that recognise an error reply, cut a reply into
 * fields and turn a field's value into text or a number. The steps follow one another: a reply is
 * split, a field is picked by its index, and the piece after the equals sign is copied or parsed.
 * Input that doesn't fit ends in MalformedReply, and an empty optional in a table marks such a
 * case. The tests are independent of each other except for the process locale, which the last one
 * changes and sets back.
 */
#include "core/reply_helpers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "support/comma_locale.h"

namespace tarno {
namespace {

// Whatever follows the fifth byte is ignored, so "ERRORS" counts too. Letter case and a leading
// space do matter.
TEST(IsErrorReply, LooksOnlyAtTheFirstFiveBytes) {
    struct Case {
        const char* reply;
        bool error;
    };
    for (const Case& c : {Case{"ERROR", true}, Case{"ERROR 12", true}, Case{"ERRORS", true},
                          Case{"ERR", false}, Case{"error", false}, Case{" ERROR", false}, Case{"", false}}) {
        EXPECT_EQ(isErrorReply(c.reply), c.error) << c.reply;
    }
}

TEST(FailurePrefix, AppendsTheFixedSuffix) {
    EXPECT_EQ(failurePrefix("FetchData") + "x", "FetchData command execute failed. Received message is: x");
}

// Empty fields vanish instead of yielding empty strings: "a,,b" gives two fields, so "b" has index
// 1, not 2.
TEST(SplitFields, YieldsMaximalRunsOfNonDelimiters) {
    using V = std::vector<std::string>;
    struct Case {
        const char* text;
        V fields;
    };
    for (const Case& c : {Case{"a,,b", V{"a", "b"}}, Case{",", V{}}, Case{"", V{}}, Case{",a,", V{"a"}},
                          Case{"k=1,k=2", V{"k=1", "k=2"}}, Case{"x", V{"x"}}}) {
        EXPECT_EQ(splitFields(c.text, ","), c.fields) << c.text;
    }
    EXPECT_EQ(splitFields("a=b=c", "="), (V{"a", "b", "c"}));
}

TEST(FieldAt, ThrowsAtOrBeyondTheEnd) {
    const std::vector<std::string> fields{"a", "b"};
    EXPECT_EQ(fieldAt(fields, 1), "b");
    EXPECT_THROW(fieldAt(fields, 2), MalformedReply);
}

// The text is cut at each equals sign and empty pieces drop out: "k==5" gives "5", "a=b=c" gives
// "b", and "=5" has a single piece and throws. Blanks and trailing letters stay in the value.
TEST(ValueOf, TakesTheSecondPiece) {
    struct Case {
        const char* field;
        std::optional<std::string> value;
    };
    for (const Case& c : {Case{"k=42", "42"}, Case{"a=b=c", "b"}, Case{"k==5", "5"}, Case{"k", std::nullopt},
                          Case{"k=", std::nullopt}, Case{"=5", std::nullopt}, Case{"k= 42abc", " 42abc"}}) {
        if (c.value) {
            EXPECT_EQ(valueOf(c.field), *c.value) << c.field;
        } else {
            EXPECT_THROW(valueOf(c.field), MalformedReply) << c.field;
        }
    }
}

// The field has one byte more than the capacity passed, as a guard against writing too far.
TEST(CopyValue, FillsWithZerosAndRefusesTooLongValues) {
    char field[17];
    std::memset(field, 'x', sizeof field);
    copyValue("k=abc", field, 16);
    EXPECT_EQ(std::string(field, 4), std::string("abc\0", 4));
    EXPECT_EQ(std::string(field + 4, 12), std::string(12, '\0'));
    EXPECT_EQ(field[16], 'x');  // nothing beyond the capacity

    // A value of exactly the capacity is accepted and leaves no room for a zero, so readers of
    // such a field must stop at its size.
    copyValue("k=" + std::string(16, 'v'), field, 16);
    EXPECT_EQ(std::string(field, 16), std::string(16, 'v'));  // no terminator

    // The refused value leaves zeros behind, not the 16 letters of the copy before.
    EXPECT_THROW(copyValue("k=" + std::string(17, 'v'), field, 16), MalformedReply);
    EXPECT_EQ(std::string(field, 16), std::string(16, '\0'));
    EXPECT_EQ(field[16], 'x');
}

// Leading white space and one sign are taken, and parsing stops at the first byte that is no
// digit. A number outside 32 bits throws instead of wrapping: 2147483647 passes, 2147483648
// doesn't.
TEST(ToInt, ReadsLeadingDecimalNumber) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    for (const Case& c :
         {Case{"1", 1}, Case{" 7", 7}, Case{"3abc", 3}, Case{"-12", -12}, Case{"+5", 5}, Case{"\t\n42", 42},
          Case{"2147483647", 2147483647}, Case{"-2147483648", std::numeric_limits<int32_t>::min()},
          Case{"2147483648", std::nullopt}, Case{"-2147483649", std::nullopt},
          Case{"3000000000", std::nullopt}, Case{"abc", std::nullopt}, Case{"", std::nullopt},
          Case{"-", std::nullopt}, Case{" +x", std::nullopt}}) {
        if (c.value) {
            EXPECT_EQ(toInt(c.text), *c.value) << c.text;
        } else {
            EXPECT_THROW(toInt(c.text), MalformedReply) << c.text;
        }
    }
}

// The first text is one that toInt refuses. The last is one above the largest 64-bit value.
TEST(ToInt64, UsesTheSixtyFourBitRange) {
    EXPECT_EQ(toInt64("3000000000"), 3000000000LL);
    EXPECT_EQ(toInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_THROW(toInt64("9223372036854775808"), MalformedReply);
}

// Hexadecimal and trailing letters pass as with strtof, but a value out of range throws: 1e39
// exceeds the largest float, about 3.4e38, and 1e-50 is below the smallest.
TEST(ToFloat, BehavesAsStrtof) {
    struct Case {
        const char* text;
        std::optional<float> value;
    };
    for (const Case& c :
         {Case{"1.5", 1.5f}, Case{"1.5e3", 1500.0f}, Case{" -0.25", -0.25f}, Case{"20abc", 20.0f},
          Case{"+2", 2.0f}, Case{"0x10", 16.0f}, Case{"abc", std::nullopt}, Case{"", std::nullopt},
          Case{"1e39", std::nullopt}, Case{"1e-50", std::nullopt}, Case{".", std::nullopt}}) {
        if (c.value) {
            EXPECT_EQ(toFloat(c.text), *c.value) << c.text;
        } else {
            EXPECT_THROW(toFloat(c.text), MalformedReply) << c.text;
        }
    }
    // Infinity spelled out is a valid value, unlike a number that overflows. NaN equals nothing,
    // itself included, hence isnan.
    EXPECT_TRUE(std::isinf(toFloat("inf")));
    EXPECT_TRUE(std::isinf(toFloat("-Infinity")));
    EXPECT_TRUE(std::isnan(toFloat("nan")));
}

// In a locale with a decimal comma, plain strtof would read "1,5" as 1.5. Here the comma must end
// the number, which gives 1.
TEST(ToFloat, IgnoresTheApplicationsLocale) {
    if (test::setCommaLocale() == nullptr) GTEST_SKIP() << "no German locale installed";
    EXPECT_EQ(toFloat("1.5"), 1.5f);
    EXPECT_EQ(toFloat("1,5"), 1.0f);
    // The locale belongs to the whole process, so it is set back for the tests that follow.
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace tarno

// C-locale numbers while the application has a comma-decimal Windows locale
// in force: formatting prints a full stop, conversion reads only a full stop,
// and both keep the C99 forms (exponents, hexadecimal, inf and nan).

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core/c_locale.h"

namespace tarno::test {
namespace {

// Compares formatC and strtofC with fixed results while printf itself writes decimal commas. The
// fixture sets a German locale before each test and goes back to "C" afterwards, because setlocale
// acts on the process and would carry over into later tests. One test checks that snprintf still
// writes a comma after both functions have run. The negative NaN test uses no fixture, as its
// texts hold no decimal point.
class WindowsCommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        // A null result means that the locale is not installed; the test is then skipped and does
        // not count as failed.
        if (std::setlocale(LC_ALL, "German_Germany.1252") == nullptr) GTEST_SKIP() << "no German locale";
        char local[32];
        std::snprintf(local, sizeof local, "%.3f", 12.3456);
        ASSERT_STREQ(local, "12,346");  // the locale is really in force
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(WindowsCommaLocale, FormattingPrintsAFullStop) {
    EXPECT_EQ(formatC("%.3f", 12.3456), "12.346");
    EXPECT_EQ(formatC("%f", 20.0), "20.000000");
    // Rounding keeps the sign, so -0.0004 becomes -0.000. The double nearest to 0.0005 lies
    // slightly above it and rounds up to 0.001.
    EXPECT_EQ(formatC("MEASure:ONPEak %d,%.3f,%.3f", 3, -0.0004, 0.0005), "MEASure:ONPEak 3,-0.000,0.001");
    EXPECT_EQ(formatC("%e", 1234.5), "1.234500e+03");
    EXPECT_EQ(formatC("%g|%g", 0.5, 100000.0), "0.5|100000");
    EXPECT_EQ(formatC("%5.1f|%-6.2f|", 2.26, 1.5), "  2.3|1.50  |");
    // Each * takes an int from the arguments ahead of the number: width 8, then precision 2.
    EXPECT_EQ(formatC("%*.*f", 8, 2, 3.14159), "    3.14");
    EXPECT_EQ(formatC("%s=%u", "speed", 50u), "speed=50");
    EXPECT_EQ(formatC("%lld %ld %hd", 1LL << 40, -7L, static_cast<short>(-3)), "1099511627776 -7 -3");
    EXPECT_EQ(formatC("%x %X %o %c", 255u, 255u, 8u, 'k'), "ff FF 10 k");
    EXPECT_EQ(formatC("%%%d%%", 5), "%5%");
    EXPECT_EQ(formatC("%f %f", std::numeric_limits<double>::infinity(), -1.0 / 3), "inf -0.333333");
    // The # flag keeps the point even with no decimals after it, so this point too must be a full
    // stop.
    EXPECT_EQ(formatC("%.0f|%#.0f", 2.0, 2.0), "2|2.");
    EXPECT_EQ(formatC("no conversion"), "no conversion");
    // 1e300 has 301 digits before the point, and 301 + 1 + 6 is 308.
    EXPECT_EQ(formatC("%f", 1e300).size(), 308u);  // every digit, a point and six decimals
}

TEST_F(WindowsCommaLocale, ConversionReadsOnlyAFullStop) {
    struct Case {
        const char* text;
        float value;
        // Characters up to the end pointer, leading spaces included, so "  +2" gives 4. An
        // exponent without digits is left unread: "1e+" gives 1.
        size_t consumed;
        bool rangeError;
    };
    // In the long decimal, 36 decimal places and the exponent 36 cancel out to 1. 1e39 is above
    // the largest float and 1e-50 below the smallest, so both set the range flag although a double
    // could hold them. 0x1.8p1 is 1.5 times 2.
    const Case cases[] = {
        {"1.5", 1.5f, 3, false},
        {"1,5", 1.0f, 1, false},
        {"-0.25e1", -2.5f, 7, false},
        {".5", 0.5f, 2, false},
        {"5.", 5.0f, 2, false},
        {"  +2", 2.0f, 4, false},
        {"1.5x", 1.5f, 3, false},
        {"1e", 1.0f, 1, false},
        {"1e+", 1.0f, 1, false},
        {"2E-1", 0.2f, 4, false},
        {"0x10", 16.0f, 4, false},
        {"0x1.8p1", 3.0f, 7, false},
        {"0x.8", 0.5f, 4, false},
        {"0x", 0.0f, 1, false},
        {"0.000000000000000000000000000000000001e36", 1.0f, 41, false},
        {"1e99999999999999999999", std::numeric_limits<float>::infinity(), 22, true},
        {"1e39", std::numeric_limits<float>::infinity(), 4, true},
        {"1e-50", 0.0f, 5, true},
        {".", 0.0f, 0, false},
        {"", 0.0f, 0, false},
        {"abc", 0.0f, 0, false},
        {"-", 0.0f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* end = nullptr;
        bool rangeError = false;
        const float value = strtofC(c.text, &end, &rangeError);
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed);
        EXPECT_EQ(rangeError, c.rangeError);
        // The value is compared only when a number was read within range; the end pointer and the
        // flag are checked in each case.
        if (c.consumed > 0 && !c.rangeError) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST_F(WindowsCommaLocale, InfinityAndNanAreRead) {
    const char* end = nullptr;
    // Starts as true, so the check below shows that strtofC clears the flag and does not just
    // leave it alone.
    bool rangeError = true;
    const char* text = "-Infinity,";
    EXPECT_EQ(strtofC(text, &end, &rangeError), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(end, text + 9);
    EXPECT_FALSE(rangeError);
    text = "nan";
    EXPECT_TRUE(std::isnan(strtofC(text, &end, &rangeError)));
    EXPECT_EQ(end, text + 3);
    text = "inf";
    EXPECT_TRUE(std::isinf(strtofC(text, &end, &rangeError)));
}

// The runtime alone prints a NaN without its sign; the C library elsewhere
// writes "-nan" for one with the sign bit, padded and flagged as -inf is.
TEST(WindowsFormatting, ANegativeNanKeepsItsSignLikeTheOtherPlatform) {
    const double negative = -std::numeric_limits<double>::quiet_NaN();
    const double positive = std::numeric_limits<double>::quiet_NaN();
    // The width of 6 adds two blanks to the four characters of "-nan". The + and space flags add
    // nothing, since the minus already takes the place of the sign.
    EXPECT_EQ(formatC("[%.3f|%E|%6f|%-6f|%+f|% e|%G]", negative, negative, negative, negative, negative,
                      negative, negative),
              "[-nan|-NAN|  -nan|-nan  |-nan|-nan|-NAN]");
    EXPECT_EQ(formatC("[%.3f|%E|%6f|%-6f|%+f|% e|%G]", positive, positive, positive, positive, positive,
                      positive, positive),
              "[nan|NAN|   nan|nan   |+nan| nan|NAN]");
}

TEST_F(WindowsCommaLocale, TheApplicationsLocaleIsLeftAsItWas) {
    formatC("%.3f", 1.5);
    const char* end = nullptr;
    bool rangeError = false;
    strtofC("2.5", &end, &rangeError);
    char local[32];
    std::snprintf(local, sizeof local, "%.1f", 2.5);
    EXPECT_STREQ(local, "2,5");
}

}  // namespace
}  // namespace tarno::test

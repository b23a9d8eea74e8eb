// Numbers as command texts and replies have them, whatever locale the
// application has set: integers, fixed decimals rounded as printf rounds in
// the C locale, and texts read as strtof reads them there.

#include "core/c_numbers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "support/comma_locale.h"

namespace tarno {
namespace {

// Holds appendInteger, appendFixed and parseFloat to tables of worked-out results, and the last
// two also to the C library's snprintf and strtof on generated values. Floats are compared through
// their bits, because == takes -0 for 0 and finds a NaN unequal even to itself. The library calls
// follow the locale in force, so the generated comparisons need the C locale. The one test that
// sets a comma locale therefore puts "C" back as its last step.
uint32_t bitsOf(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The decimal point comes from the locale in force, which the comma locale test uses to prove that
// its locale took effect. At the 6 decimals used at most here, the longest text is a sign, 309
// digits, a point and 6 decimals, 317 characters, so 400 bytes never cut it short.
std::string printed(double value, int decimals) {
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

TEST(AppendInteger, AppendsTheDecimalDigits) {
    struct Signed {
        int32_t value;
        const char* text;
    };
    // The magnitude of the minimum, 2147483648, is one more than int32_t can hold, so negating the
    // value as an int32_t before taking its digits would overflow.
    for (const Signed& c :
         {Signed{0, "x=0"}, Signed{7, "x=7"}, Signed{-1, "x=-1"}, Signed{42, "x=42"},
          Signed{-1000, "x=-1000"}, Signed{std::numeric_limits<int32_t>::max(), "x=2147483647"},
          Signed{std::numeric_limits<int32_t>::min(), "x=-2147483648"}}) {
        // Text already in the string must survive, as command texts are built up by appending one
        // field after another.
        std::string text = "x=";
        appendInteger(text, c.value);
        EXPECT_EQ(text, c.text);
    }
    struct Unsigned {
        uint32_t value;
        const char* text;
    };
    // 2147483648 is 2^31, the first value that would turn negative if it passed through int32_t on
    // the way.
    for (const Unsigned& c : {Unsigned{0, "x=0"}, Unsigned{50, "x=50"}, Unsigned{2147483648u, "x=2147483648"},
                              Unsigned{std::numeric_limits<uint32_t>::max(), "x=4294967295"}}) {
        std::string text = "x=";
        appendInteger(text, c.value);
        EXPECT_EQ(text, c.text);
    }
}

TEST(AppendFixed, RoundsTheExactBinaryValueTiesToEven) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // A tie is judged on the stored binary value, not on the decimal in the source. 0.0625 is
    // exactly 1/16, so at 3 decimals it lies midway between 0.062 and 0.063 and goes to the even
    // 0.062. The double nearest to 2.675 lies a little below it, so there is no tie at 2 decimals
    // and 2.67 is right. 999.9995 shows a carry that runs through all the nines and adds a digit
    // in front.
    const Case cases[] = {
        // Plain.
        {12.3456, 3, "12.346"},
        {20.0, 6, "20.000000"},
        {0.0, 0, "0"},
        // Negative zero keeps its sign.
        {-0.0, 3, "-0.000"},
        {-0.0, 6, "-0.000000"},
        // A negative value rounded to zero too.
        {-0.0004, 3, "-0.000"},
        // 0.0005 is a little above the half.
        {0.0005, 3, "0.001"},
        // Exact halves: ties to even.
        {0.0625, 3, "0.062"},
        {0.1875, 3, "0.188"},
        {-1.0625, 3, "-1.062"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {0.5, 0, "0"},
        // A float widened: its exact binary value.
        {double{0.1f}, 6, "0.100000"},
        {double{0.1f}, 9, "0.100000001"},
        {double{1.15f}, 3, "1.150"},
        {2.675, 2, "2.67"},
        {0.0000005, 6, "0.000000"},
        {0.0000015, 6, "0.000002"},
        {0.0000025, 6, "0.000003"},
        // Large values: every digit.
        {1e22, 0, "10000000000000000000000"},
        {1e23, 0, "99999999999999991611392"},
        {double{std::numeric_limits<float>::max()}, 3, "340282346638528859811704183484516925440.000"},
        {-double{std::numeric_limits<float>::max()}, 6, "-340282346638528859811704183484516925440.000000"},
        {double{std::numeric_limits<float>::lowest()}, 0, "-340282346638528859811704183484516925440"},
        {5e-324, 6, "0.000000"},
        {-5e-324, 6, "-0.000000"},
        {123456.7890625, 3, "123456.789"},
        {999.9995, 3, "1000.000"},
        {999.9994, 3, "999.999"},
        {1024.0625, 3, "1024.062"},
        {-999.9999999, 6, "-1000.000000"},
        {1.5, 1, "1.5"},
        // A negative count counts as 0.
        {2.5, -1, "2"},
    };
    for (const Case& c : cases) {
        std::string text = "v=";
        appendFixed(text, c.value, c.decimals);
        EXPECT_EQ(text, std::string("v=") + c.text) << c.value << " with " << c.decimals << " decimals";
    }
}

TEST(AppendFixed, WritesEveryDigitOfTheLargestValues) {
    // The digits after the first 17 or so are not padding zeros: the double nearest to 1e300 is an
    // integer slightly above it, and its full expansion is expected.
    std::string text;
    appendFixed(text, 1e300, 6);
    EXPECT_EQ(text,
              "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080"
              "4478640437044438328838781769425232353604305756447921847867069828483872009265758037378302337947"
              "8809005936895323497079994508111903896764088007465274278014249457925878882005684283811566947219"
              "6386865459400540160.000000");
    // appendFixed only adds to the string, so each result needs an empty one for its size to be
    // checked.
    text.clear();
    appendFixed(text, -std::numeric_limits<double>::max(), 0);
    // A minus sign and 309 digits.
    EXPECT_EQ(text.size(), 310u);
    EXPECT_EQ(text.substr(0, 18), "-17976931348623157");
    text.clear();
    appendFixed(text, std::numeric_limits<double>::max(), 20);
    // 309 digits, the point and 20 decimals. The largest double is an integer, so the decimals are
    // all zeros, and the 22 characters compared next are its last digit 8, the point and those
    // zeros.
    EXPECT_EQ(text.size(), 330u);
    EXPECT_EQ(text.substr(text.size() - 22), "8.00000000000000000000");
}

TEST(AppendFixed, WritesInfinitiesAndNansWithTheirSigns) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        const char* text;
    };
    // The number of decimals must leave no trace: no point and no zeros after "inf" or "nan".
    for (int decimals : {0, 3, 6}) {
        // The sign of a NaN lives only in its sign bit. A test such as value < 0 is false for
        // -nan, so it would lose the minus.
        for (const Case& c : {Case{inf, "inf"}, Case{-inf, "-inf"}, Case{nan, "nan"}, Case{-nan, "-nan"}}) {
            std::string text;
            appendFixed(text, c.value, decimals);
            EXPECT_EQ(text, c.text) << decimals << " decimals";
        }
    }
}

// Floats widened to double, as the command texts have them, and doubles as
// the simulator writes them, against the C library's printf in the C locale.
TEST(AppendFixed, AgreesWithPrintf) {
    // The fixed seed makes a failure come back when the same build runs again.
    std::mt19937 random(20261231);
    int compared = 0;
    for (int i = 0; i < 40000; ++i) {
        double value = 0;
        // Even rounds take 32 random bits as a float and widen it, which is exact; odd rounds take
        // 64 bits as a double. Random bits spread the values over the whole exponent range, where
        // random decimals would miss most of the very large and very small ones.
        if (i % 2 == 0) {
            const uint32_t bits = static_cast<uint32_t>(random());
            float single = 0;
            std::memcpy(&single, &bits, sizeof bits);
            value = single;
        } else {
            const uint64_t bits = (uint64_t{random()} << 32) | random();
            std::memcpy(&value, &bits, sizeof bits);
        }
        // The C library of Windows writes a NaN without its sign.
        if (std::isnan(value)) continue;
        for (int decimals : {3, 6}) {
            std::string text;
            appendFixed(text, value, decimals);
            // Stops at the first difference. The value is shown in hexadecimal because that gives
            // it exactly, so it can be copied into the table above.
            ASSERT_EQ(text, printed(value, decimals)) << std::hexfloat << value;
            ++compared;
        }
    }
    // Guards against a loop that skips nearly everything and still passes. 40000 values at two
    // precisions make 80000 comparisons; about 1 float pattern in 256 and 1 double pattern in 2048
    // is a NaN, which takes away fewer than 200 on average.
    EXPECT_GT(compared, 70000);
}

TEST(ParseFloat, ReadsAsStrtofInTheCLocale) {
    struct Case {
        const char* text;
        // Characters used, counting leading white space and the sign: "  +2" gives 4. It is 0 when
        // there is no number, even if white space or a sign came first, and the value is then +0.
        size_t length;
        // Stands for strtof's ERANGE: overflow, or a result that is both tiny and inexact.
        // 0x1p-149 is subnormal but exact, so it is false; 1e-40 has to be rounded, so it is true.
        // Tiny is judged after rounding to 24 bits as if the exponent had no lower limit. 2^-126 -
        // 2^-151 then rounds to 2^-126 and is not tiny, while a value just below it is, though
        // both end as 0x00800000.
        bool outOfRange;
        // The exact float, with the sign of a zero and the payload of a NaN.
        uint32_t bits;
    };
    // Two groups need care. Ties: 16777217 is 2^24 + 1, midway between two floats, and goes to the
    // even 0x4b800000, but one more nonzero digit far behind the point must push it up to
    // 0x4b800001. NaN payloads fill the low 22 bits under the quiet bit: 012 is octal, so
    // 0x7fc0000a; 4194303 sets all 22 bits; 4194304 is 2^22, beyond them, and leaves the plain
    // NaN. A payload too large for strtoull reports out of range, even where a trailing x makes it
    // unusable.
    const Case cases[] = {
        // Plain.
        {"1.5", 3, false, 0x3fc00000U},
        // A comma ends the number.
        {"1,5", 1, false, 0x3f800000U},
        {"-0.25e1", 7, false, 0xc0200000U},
        {".5", 2, false, 0x3f000000U},
        {"5.", 2, false, 0x40a00000U},
        {"  +2", 4, false, 0x40000000U},
        // Every C white space.
        {" \t\n\v\f\r-1.5", 10, false, 0xbfc00000U},
        // No other white space.
        {"\xa0"
         "1",
         0, false, 0x00000000U},
        {"1.5x", 3, false, 0x3fc00000U},
        // Incomplete exponents are left.
        {"1e", 1, false, 0x3f800000U},
        {"1e+", 1, false, 0x3f800000U},
        {"1e-", 1, false, 0x3f800000U},
        {"2E-1", 4, false, 0x3e4ccccdU},
        {"5E+0001", 7, false, 0x42480000U},
        {"1.e1", 4, false, 0x41200000U},
        {"0.e", 2, false, 0x00000000U},
        // Hexadecimal.
        {"0x10", 4, false, 0x41800000U},
        {"0x1.8p1", 7, false, 0x40400000U},
        {"0x.8", 4, false, 0x3f000000U},
        {"0X1.FFFFFEP127", 14, false, 0x7f7fffffU},
        {"0x1p", 3, false, 0x3f800000U},
        {"0x1e", 4, false, 0x41f00000U},
        {"0X1.8P+1x", 8, false, 0x40400000U},
        // 0x without a digit: the 0 alone.
        {"0x", 1, false, 0x00000000U},
        {"0xg", 1, false, 0x00000000U},
        {"0x.", 1, false, 0x00000000U},
        {"0x.p1", 1, false, 0x00000000U},
        {"-0x", 2, false, 0x80000000U},
        {"0x-1", 1, false, 0x00000000U},
        {"0xinf", 1, false, 0x00000000U},
        // Smallest subnormal, exact.
        {"0x1p-149", 8, false, 0x00000001U},
        // Half of it: ties to even.
        {"0x1p-150", 8, true, 0x00000000U},
        {"0x1.8p-150", 10, true, 0x00000001U},
        {"0x1p128", 7, true, 0x7f800000U},
        {"0x1p-126", 8, false, 0x00800000U},
        {"-0x1p-149", 9, false, 0x80000001U},
        // Rounded from every bit.
        {"0x1.000001p-150", 15, true, 0x00000001U},
        {"0x0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0001p0",
         105, false, 0x3f800000U},
        {"0x1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000p-400",
         108, false, 0x3f800000U},
        // One sign only.
        {"+-1", 0, false, 0x00000000U},
        {"-+1", 0, false, 0x00000000U},
        {"--1", 0, false, 0x00000000U},
        {"-", 0, false, 0x00000000U},
        {"+", 0, false, 0x00000000U},
        {".", 0, false, 0x00000000U},
        {"", 0, false, 0x00000000U},
        {"abc", 0, false, 0x00000000U},
        {"e5", 0, false, 0x00000000U},
        {".e5", 0, false, 0x00000000U},
        {"-.5", 3, false, 0xbf000000U},
        // Negative zero.
        {"-0", 2, false, 0x80000000U},
        {"-0.0e10", 7, false, 0x80000000U},
        // Overflow.
        {"1e39", 4, true, 0x7f800000U},
        {"-1e39", 5, true, 0xff800000U},
        // Largest float.
        {"3.4028235e38", 12, false, 0x7f7fffffU},
        // Just below the midpoint to 2^128.
        {"3.40282356779733661637539395458142568447e38", 43, false, 0x7f7fffffU},
        // The midpoint: ties to even, 2^128.
        {"3.40282356779733661637539395458142568448e38", 43, true, 0x7f800000U},
        // Underflow to zero.
        {"1e-50", 5, true, 0x00000000U},
        {"-1e-50", 6, true, 0x80000000U},
        // Subnormal, inexact.
        {"1e-40", 5, true, 0x000116c2U},
        {"1e-45", 5, true, 0x00000001U},
        {"7e-46", 5, true, 0x00000000U},
        {"7.1e-46", 7, true, 0x00000001U},
        // Half the smallest: ties to even.
        {"7."
         "006492321624085354618647916449580656401309709382578858785341419448955413429303007433190941810607910"
         "15625e-46",
         110, true, 0x00000000U},
        // Smallest subnormal, exact.
        {"1."
         "401298464324817070923729583289916131280261941876515771757068283889791082685860601486638188362121582"
         "03125e-45",
         110, false, 0x00000001U},
        // Rounds to the smallest normal, not tiny.
        {"1.17549435e-38", 14, false, 0x00800000U},
        // 2^-126 - 2^-151: not tiny.
        {"1."
         "175494315789825899848309764129006095570762274765538974595857412351710162209950105705047462834045290"
         "94696044921875e-38",
         119, false, 0x00800000U},
        // Just below it: tiny, rounds up.
        {"1."
         "175494315789759080730557459237852582159083487718568594673854786134261113772646095739022784575078528"
         "490621465607546269893646240234375e-38",
         138, true, 0x00800000U},
        {"1."
         "175494298273595095788096377582386304446810633762264701139410265388356613587561572131789944251067936"
         "420440673828125e-38",
         120, true, 0x00800000U},
        {"1.1754942e-38", 13, true, 0x007fffffU},
        // Ties to even.
        {"16777217", 8, false, 0x4b800000U},
        {"16777217.0000000001", 19, false, 0x4b800001U},
        {"1.000000059604644775390625", 26, false, 0x3f800000U},
        {"1.000000059604644775390626", 26, false, 0x3f800001U},
        // Huge exponents.
        {"1e99999999999999999999", 22, true, 0x7f800000U},
        {"1e-99999999999999999999", 23, true, 0x00000000U},
        // Zero never overflows.
        {"0e99999", 7, false, 0x00000000U},
        {"0x0p99999", 9, false, 0x00000000U},
        {"0.000000000000000000000000000000000001e36", 41, false, 0x3f800000U},
        // Infinity.
        {"inf", 3, false, 0x7f800000U},
        {"INF", 3, false, 0x7f800000U},
        {"-inf", 4, false, 0xff800000U},
        {"+inf", 4, false, 0x7f800000U},
        {"infinity", 8, false, 0x7f800000U},
        {"-Infinity,", 9, false, 0xff800000U},
        {"infin", 3, false, 0x7f800000U},
        {"infinit", 3, false, 0x7f800000U},
        {"in", 0, false, 0x00000000U},
        {"i", 0, false, 0x00000000U},
        // NaN.
        {"nan", 3, false, 0x7fc00000U},
        {"NAN", 3, false, 0x7fc00000U},
        {"-nan", 4, false, 0xffc00000U},
        {"+nan", 4, false, 0x7fc00000U},
        // The payload as strtoull reads it in base 0.
        {"NaN(123)", 8, false, 0x7fc0007bU},
        {"nan(0x10)", 9, false, 0x7fc00010U},
        {"nan(012)", 8, false, 0x7fc0000aU},
        {"nan(08)", 7, false, 0x7fc00000U},
        {"nan(0x)", 7, false, 0x7fc00000U},
        {"nan()", 5, false, 0x7fc00000U},
        {"nan(", 3, false, 0x7fc00000U},
        {"nan(abc_1)", 10, false, 0x7fc00000U},
        {"nan(-1)", 3, false, 0x7fc00000U},
        {"nan(1", 3, false, 0x7fc00000U},
        {"nan(4194303)", 12, false, 0x7fffffffU},
        {"nan(4194304)", 12, false, 0x7fc00000U},
        {"nan(99999999999999999999999)", 28, true, 0x7fffffffU},
        {"-nan(7)", 7, false, 0xffc00007U},
        {"nan(99999999999999999999999x)", 29, true, 0x7fc00000U},
        {"nan(0x99999999999999999999999)", 30, true, 0x7fffffffU},
        {"nanx", 3, false, 0x7fc00000U},
        {"na", 0, false, 0x00000000U},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedFloat number = parseFloat(c.text);
        EXPECT_EQ(number.length, c.length);
        EXPECT_EQ(number.outOfRange, c.outOfRange);
        EXPECT_EQ(bitsOf(number.value), c.bits);
    }
}

TEST(ParseFloat, ReadsLongTextsAndStopsAtTheEndOfTheView) {
    struct Case {
        // A std::string rather than a char pointer, so that a text can hold a zero byte: "1", zero
        // byte, "2" has three characters, and reading must stop after the first.
        std::string text;
        size_t length;
        bool outOfRange;
        uint32_t bits;
    };
    // Digits and exponent must be weighed together. In the first text the 1 stands for 10^-401 and
    // e400 brings it to 0.1; judged by its exponent alone it would overflow. In the second, 10^400
    // and e-400 cancel to 1.
    const Case cases[] = {
        {"0." + std::string(400, '0') + "1e400", 407, false, 0x3dcccccdU},
        {"1" + std::string(400, '0') + "e-400", 406, false, 0x3f800000U},
        {"1."
         "175494315789759080730557459237852582159083487718568594673854786134261113772646095739022784575078528"
         "490621465607546269893646240234375e-38",
         138, true, 0x00800000U},
        {std::string("1\0"
                     "2",
                     3),
         1, false, 0x3f800000U},
    };
    for (const Case& c : cases) {
        // Only the start, as these texts run to hundreds of characters.
        SCOPED_TRACE(c.text.substr(0, 20));
        const ParsedFloat number = parseFloat(c.text);
        EXPECT_EQ(number.length, c.length);
        EXPECT_EQ(number.outOfRange, c.outOfRange);
        EXPECT_EQ(bitsOf(number.value), c.bits);
    }

    // Nothing beyond the view is read, though the characters are there.
    const std::string text = "12.5e3,0x1p4,nan(7),infinity";
    const float inf = std::numeric_limits<float>::infinity();
    struct View {
        // The first two cut the view out of the text; length is how much of that view must be
        // used.
        size_t start, size, length;
        float value;
    };
    // Most cuts fall inside a number, where reading on would change the result. "12.5e" leaves its
    // unfinished exponent and gives 12.5 in 4 characters, "0x" is the 0 alone, "0x1p" is 1 in 3
    // characters, and "infinit" counts only as "inf".
    for (const View& v : {View{0, 2, 2, 12.0f}, View{0, 3, 3, 12.0f}, View{0, 5, 4, 12.5f},
                          View{0, 6, 6, 12500.0f}, View{7, 2, 1, 0.0f}, View{7, 4, 3, 1.0f},
                          View{7, 5, 5, 16.0f}, View{20, 7, 3, inf}, View{20, 8, 8, inf}}) {
        const ParsedFloat number = parseFloat(std::string_view(text).substr(v.start, v.size));
        EXPECT_EQ(number.length, v.length) << v.start << "+" << v.size;
        EXPECT_EQ(number.value, v.value) << v.start << "+" << v.size;
    }
    // The view is "nan(7", without the closing bracket, so the payload does not count and the
    // plain NaN of 3 characters is left.
    const ParsedFloat nan = parseFloat(std::string_view(text).substr(13, 5));
    EXPECT_EQ(nan.length, 3u);
    EXPECT_EQ(bitsOf(nan.value), 0x7fc00000U);
}

// Generated decimal texts, subnormal and overflowing ones among them,
// against the C library's strtof in the C locale.
TEST(ParseFloat, AgreesWithStrtofOnDecimalTexts) {
    std::mt19937 random(7);
    // Gives 0 to bound - 1. The order of the calls decides the texts, so an added or moved call
    // changes all texts after it.
    auto below = [&](unsigned bound) { return static_cast<unsigned>(random() % bound); };
    for (int i = 0; i < 20000; ++i) {
        std::string text = std::string(" -+").substr(below(3), 1);
        const unsigned digits = 1 + below(25);
        // May equal digits, and then the loop below never reaches it and the text has no point.
        // With three digits, 0 gives ".123" and 3 gives "123".
        const unsigned point = below(digits + 1);
        for (unsigned d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            text += static_cast<char>('0' + below(10));
        }
        // Magnitudes from about 1e-61 to 1e48.
        const int exponent = static_cast<int>(below(110)) - 60 - static_cast<int>(point);
        // About one text in four goes without an exponent. The exponent had point subtracted, so
        // that the place of the point does not shift the magnitude: with the digits 12345, point 3
        // and a draw of 60, the text is 123.45e-3, that is 0.12345.
        if (below(4) != 0) text += "e" + std::to_string(exponent);
        SCOPED_TRACE(text);
        // strtof sets errno on a range error but does not clear it on success, so an earlier
        // ERANGE would be taken for this text's.
        errno = 0;
        char* end = nullptr;
        const float expected = std::strtof(text.c_str(), &end);
        const bool range = errno == ERANGE;
        const ParsedFloat number = parseFloat(text);
        // The end pointer minus the start is the number of characters strtof used, white space and
        // sign included, which is how ParsedFloat counts its length too.
        ASSERT_EQ(number.length, static_cast<size_t>(end - text.c_str()));
        ASSERT_EQ(number.outOfRange, range);
        ASSERT_EQ(bitsOf(number.value), bitsOf(expected));
    }
}

// The application's locale has a comma as decimal point: numbers keep the
// full stop both ways, and the locale stays as it was.
TEST(CommaLocale, NumbersKeepAFullStop) {
    if (test::setCommaLocale() == nullptr) GTEST_SKIP() << "no German locale";
    ASSERT_EQ(printed(12.3456, 3), "12,346");  // the locale is really in force

    std::string text;
    appendFixed(text, 12.3456, 3);
    // The comma separates fields here, so a decimal comma would make one number look like two.
    text += ',';
    appendFixed(text, -0.5, 6);
    text += ',';
    appendInteger(text, -1234567);
    EXPECT_EQ(text, "12.346,-0.500000,-1234567");

    struct Case {
        const char* text;
        size_t length;
        float value;
    };
    // Inputs on which strtof would go wrong under this locale: it would read "1,5" as 1.5 and ",5"
    // as 0.5, and stop "1.5" after the 1.
    for (const Case& c : {Case{"1.5", 3, 1.5f}, Case{"1,5", 1, 1.0f}, Case{"-2.5e-1,", 7, -0.25f},
                          Case{"0x1.8p1", 7, 3.0f}, Case{",5", 0, 0.0f}}) {
        const ParsedFloat number = parseFloat(c.text);
        EXPECT_EQ(number.length, c.length) << c.text;
        EXPECT_EQ(number.value, c.value) << c.text;
    }

    // Still a comma after the calls above. Had one of them switched to the C locale for its work
    // and not switched back, this would be "2.5".
    EXPECT_EQ(printed(2.5, 1), "2,5");
    // The locale belongs to the whole process, so leaving it set would change what printed and
    // strtof give in tests that run later.
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace tarno

#include "core/c_numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace tarno {
namespace {

template <class Integer>
void appendDigits(std::string& text, Integer value) {
    char digits[16];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The digit's value in bases up to 36, or 36 for a character that is none.
unsigned digitValue(char c) {
    if (isDecimalDigit(c)) return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A' + 10);
    return 36;
}

bool startsWithNoCase(const char* at, const char* end, const char* word) {
    for (; *word != '\0'; ++at, ++word) {
        if (at == end) return false;
        char c = *at;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *word) return false;
    }
    return true;
}

// Saturates well inside int64_t, far beyond any exponent a float can reach.
constexpr int64_t kExponentLimit = int64_t{1} << 40;

int64_t clampedExponent(int64_t value) {
    return std::clamp(value, -kExponentLimit, kExponentLimit);
}

// The layout of a number's digits in the text: [begin, point) before the
// point, [fraction, digitsEnd) after it, then an exponent up to end.
struct NumberText {
    const char* begin = nullptr;
    const char* point = nullptr;
    const char* fraction = nullptr;
    const char* digitsEnd = nullptr;
    const char* end = nullptr;
    int64_t exponent = 0;
    bool hex = false;
};

// Digits with an optional point, at least one digit in all, then an
// exponent ("e" or, after hexadecimal digits, "p") when a complete one
// follows. False when no digit is there.
bool scanNumber(const char* at, const char* end, bool hex, NumberText& number) {
    auto isDigit = hex ? isHexDigit : isDecimalDigit;
    number.hex = hex;
    number.begin = at;
    while (at != end && isDigit(*at)) ++at;
    number.point = at;
    if (at != end && *at == '.') ++at;
    number.fraction = at;
    while (at != end && isDigit(*at)) ++at;
    number.digitsEnd = at;
    if (number.point == number.begin && at == number.fraction) return false;
    number.end = at;

    const char marker = hex ? 'p' : 'e';
    if (at == end || (*at != marker && *at != marker - 'a' + 'A')) return true;
    ++at;
    bool negative = false;
    if (at != end && (*at == '+' || *at == '-')) negative = *at++ == '-';
    if (at == end || !isDecimalDigit(*at)) return true;
    int64_t exponent = 0;
    for (; at != end && isDecimalDigit(*at); ++at) exponent = clampedExponent(exponent * 10 + (*at - '0'));
    number.exponent = negative ? -exponent : exponent;
    number.end = at;
    return true;
}

// A positive number as 0.d1d2d3... times base^exponent, d1 not zero and no
// trailing zeros; digits are empty for zero. Two numbers in the same base
// compare by exponent, then by digits.
struct Normalized {
    std::string digits;
    int64_t exponent = 0;
};

void normalize(Normalized& number) {
    const size_t first = number.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        number.digits.clear();
        number.exponent = 0;
        return;
    }
    number.digits.erase(0, first);
    number.exponent -= static_cast<int64_t>(first);
    number.digits.erase(number.digits.find_last_not_of('0') + 1);
}

// The magnitude the text writes: in base 10, or in base 2 for hexadecimal.
Normalized normalizedText(const NumberText& text) {
    Normalized number;
    int64_t placesBeforePoint = text.point - text.begin;
    auto add = [&](const char* from, const char* to) {
        for (const char* c = from; c != to; ++c) {
            if (!text.hex) {
                number.digits += *c;
                continue;
            }
            const unsigned value = digitValue(*c);
            for (int bit = 3; bit >= 0; --bit) number.digits += (value >> bit) & 1u ? '1' : '0';
        }
    };
    add(text.begin, text.point);
    add(text.fraction, text.digitsEnd);
    if (text.hex) placesBeforePoint *= 4;
    number.exponent = clampedExponent(placesBeforePoint + text.exponent);
    normalize(number);
    return number;
}

// The exact value of a positive finite double in the given base (10 or 2).
Normalized normalizedValue(double value, bool binary) {
    Normalized number;
    if (binary) {
        int exponent = 0;
        const double fraction = std::frexp(value, &exponent);
        const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
        for (int bit = 52; bit >= 0; --bit) number.digits += (mantissa >> bit) & 1u ? '1' : '0';
        number.exponent = exponent;
    } else {
        // 767 significant digits hold any double exactly.
        char buffer[800];
        const char* const text = buffer;
        const char* const end =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 770).ptr;
        const char* const marker = std::find(text, end, 'e');
        number.digits.assign(1, text[0]).append(text + 2, marker);
        const char* exponentStart = marker + 1;
        if (*exponentStart == '+') ++exponentStart;
        int exponent = 0;
        std::from_chars(exponentStart, end, exponent);
        number.exponent = exponent + 1;
    }
    normalize(number);
    return number;
}

int compare(const Normalized& a, const Normalized& b) {
    if (a.digits.empty() || b.digits.empty()) {
        return static_cast<int>(!a.digits.empty()) - static_cast<int>(!b.digits.empty());
    }
    if (a.exponent != b.exponent) return a.exponent < b.exponent ? -1 : 1;
    const int order = a.digits.compare(b.digits);
    return (order > 0) - (order < 0);
}

// strtof's range check for a number text and its correctly rounded
// magnitude: an overflow, or a result that is tiny and inexact. Tiny means
// below the smallest normal float after rounding to 24 bits with an
// unbounded exponent, as x86 detects it.
bool outOfRange(const NumberText& text, float magnitude) {
    constexpr float kSmallestNormal = std::numeric_limits<float>::min();
    if (std::isinf(magnitude)) return true;
    if (magnitude > kSmallestNormal) return false;
    if (magnitude == 0) {
        return std::any_of(text.begin, text.digitsEnd, [](char c) { return c != '0' && c != '.'; });
    }
    const Normalized written = normalizedText(text);
    if (magnitude < kSmallestNormal) return compare(written, normalizedValue(magnitude, text.hex)) != 0;
    // Rounding to the smallest normal: tiny below the midpoint between it and
    // the 24-bit value just under it, 2^-126 - 2^-151.
    const double midpoint = std::ldexp(double{(1 << 25) - 1}, -151);
    return compare(written, normalizedValue(midpoint, text.hex)) < 0;
}

float withSign(float magnitude, bool negative) {
    return negative ? -magnitude : magnitude;
}

// What strtoull reads in base 0 (a "0x" prefix for hexadecimal, a leading 0
// for octal) from the start of chars: the value, saturated at the largest;
// whether it took all of chars; whether it overflowed (ERANGE).
struct UnsignedRead {
    uint64_t value = 0;
    bool whole = false;
    bool overflow = false;
};

UnsignedRead readUnsignedBaseZero(std::string_view chars) {
    unsigned base = 10;
    if (chars.size() > 2 && chars[0] == '0' && (chars[1] == 'x' || chars[1] == 'X') && isHexDigit(chars[2])) {
        base = 16;
        chars.remove_prefix(2);
    } else if (!chars.empty() && chars[0] == '0') {
        base = 8;
    }
    UnsignedRead read;
    size_t used = 0;
    for (; used < chars.size() && digitValue(chars[used]) < base; ++used) {
        const unsigned digit = digitValue(chars[used]);
        if (read.value > (std::numeric_limits<uint64_t>::max() - digit) / base) read.overflow = true;
        read.value = read.value * base + digit;
    }
    if (read.overflow) read.value = std::numeric_limits<uint64_t>::max();
    read.whole = used == chars.size();
    return read;
}

// "nan" or "nan(chars)" at the start of text (the word already checked):
// chars are letters, digits and underscores, and when strtoull reads all of
// them they give the low 22 mantissa bits of the quiet NaN. An overflow in
// that reading is a range error, as strtoull's ERANGE is in strtof.
ParsedFloat readNan(const char* at, const char* end, bool negative) {
    uint32_t bits = 0x7fc00000u;
    bool overflow = false;
    const char* stop = at + 3;
    if (stop != end && *stop == '(') {
        const char* close = stop + 1;
        while (close != end && (isLetter(*close) || isDecimalDigit(*close) || *close == '_')) ++close;
        if (close != end && *close == ')') {
            const UnsignedRead payload =
                readUnsignedBaseZero(std::string_view(stop + 1, static_cast<size_t>(close - stop - 1)));
            if (payload.whole) bits |= static_cast<uint32_t>(payload.value & 0x3fffffu);
            overflow = payload.overflow;
            stop = close + 1;
        }
    }
    if (negative) bits |= 0x80000000u;
    ParsedFloat result;
    std::memcpy(&result.value, &bits, sizeof bits);
    result.length = static_cast<size_t>(stop - at);
    result.outOfRange = overflow;
    return result;
}

}  // namespace

void appendInteger(std::string& text, int32_t value) {
    appendDigits(text, value);
}

void appendInteger(std::string& text, uint32_t value) {
    appendDigits(text, value);
}

void appendFixed(std::string& text, double value, int decimals) {
    decimals = std::max(decimals, 0);
    // Most numbers fit on the stack; the rest get room for a sign, up to 309
    // digits before the point, the point and the decimals.
    char small[64];
    const std::to_chars_result result =
        std::to_chars(small, small + sizeof small, value, std::chars_format::fixed, decimals);
    if (result.ec == std::errc()) {
        text.append(small, result.ptr);
        return;
    }
    const size_t start = text.size();
    text.resize(start + 311 + static_cast<size_t>(decimals));
    char* const first = &text[start];
    const std::to_chars_result large =
        std::to_chars(first, text.data() + text.size(), value, std::chars_format::fixed, decimals);
    text.resize(start + static_cast<size_t>(large.ptr - first));
}

ParsedFloat parseFloat(std::string_view text) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* at = begin;
    while (at != end && isCSpace(*at)) ++at;
    bool negative = false;
    if (at != end && (*at == '+' || *at == '-')) negative = *at++ == '-';
    const size_t prefix = static_cast<size_t>(at - begin);

    if (startsWithNoCase(at, end, "inf")) {
        const size_t word = startsWithNoCase(at, end, "infinity") ? 8 : 3;
        return {withSign(std::numeric_limits<float>::infinity(), negative), prefix + word, false};
    }
    if (startsWithNoCase(at, end, "nan")) {
        ParsedFloat result = readNan(at, end, negative);
        result.length += prefix;
        return result;
    }

    // "0x" counts only before a hexadecimal digit; otherwise the 0 alone is
    // the number.
    NumberText number;
    const bool hex = end - at > 2 && at[0] == '0' && (at[1] == 'x' || at[1] == 'X') &&
                     (isHexDigit(at[2]) || (at[2] == '.' && end - at > 3 && isHexDigit(at[3])));
    if (!scanNumber(hex ? at + 2 : at, end, hex, number)) return {};

    // from_chars reads the very same characters: no sign, no white space, no
    // "0x", and no incomplete exponent.
    float magnitude = 0;
    const std::from_chars_result read = std::from_chars(
        number.begin, number.end, magnitude, hex ? std::chars_format::hex : std::chars_format::general);
    if (read.ec == std::errc::result_out_of_range) {
        // Left unset: beyond the largest float, or nearer zero than half the
        // smallest.
        const Normalized written = normalizedText(number);
        magnitude = written.exponent > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    } else if (read.ec != std::errc() || read.ptr != number.end) {
        return {};
    }
    return {withSign(magnitude, negative), static_cast<size_t>(number.end - begin),
            outOfRange(number, magnitude)};
}

}  // namespace tarno

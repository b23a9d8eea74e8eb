// C-locale numbers on Windows. The C runtime has no per-call locale for the
// C99 conversions (hexadecimal floats, inf and nan, exact digits), and a
// per-thread locale switch is not dependable, so both directions avoid the
// decimal point: a number to convert is rewritten without one, and the radix
// that a floating conversion prints is replaced by a full stop.

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/c_locale.h"

namespace tarno {
namespace {

bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool startsWithNoCase(const char* text, const char* word) {
    for (; *word != '\0'; ++text, ++word) {
        char c = *text;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *word) return false;
    }
    return true;
}

// Saturates well inside int64_t, far beyond any exponent a float can reach.
constexpr int64_t kExponentLimit = INT64_C(1) << 40;

int64_t clampedExponent(int64_t value) {
    if (value > kExponentLimit) return kExponentLimit;
    if (value < -kExponentLimit) return -kExponentLimit;
    return value;
}

// The number at the start of text in the C locale's syntax, rewritten
// without a decimal point; consumed is how many characters of text it took
// (0 when there is no number).
struct PointFreeNumber {
    std::string text;
    size_t consumed = 0;
};

// Reads an exponent marker and its signed digits at text[at]; adds the value
// to exponent and returns the new position, or at itself when no complete
// exponent is there.
size_t readExponent(const char* text, size_t at, char marker, int64_t& exponent) {
    if (text[at] != marker && text[at] != static_cast<char>(marker - 'a' + 'A')) return at;
    size_t i = at + 1;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    if (!isDecimalDigit(text[i])) return at;
    int64_t value = 0;
    for (; isDecimalDigit(text[i]); ++i) value = clampedExponent(value * 10 + (text[i] - '0'));
    exponent = clampedExponent(exponent + (negative ? -value : value));
    return i;
}

PointFreeNumber pointFree(const char* text) {
    size_t i = 0;
    while (isCSpace(text[i])) ++i;
    std::string sign;
    if (text[i] == '+' || text[i] == '-') sign = text[i++];

    // inf, infinity and nan hold no decimal point: the runtime reads them.
    if (startsWithNoCase(text + i, "inf") || startsWithNoCase(text + i, "nan")) return {text, 0};

    const bool hex = text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
                     (isHexDigit(text[i + 2]) || (text[i + 2] == '.' && isHexDigit(text[i + 3])));
    if (hex) i += 2;
    auto isDigit = hex ? isHexDigit : isDecimalDigit;
    std::string digits;
    size_t fractionDigits = 0;
    for (; isDigit(text[i]); ++i) digits += text[i];
    if (text[i] == '.' && (!digits.empty() || isDigit(text[i + 1]))) {
        for (++i; isDigit(text[i]); ++i, ++fractionDigits) digits += text[i];
    }
    if (digits.empty()) return {std::string(), 0};

    // Each fraction digit moves the point by one decimal place, or by four
    // binary places in a hexadecimal number.
    int64_t exponent = -static_cast<int64_t>(fractionDigits) * (hex ? 4 : 1);
    i = readExponent(text, i, hex ? 'p' : 'e', exponent);
    std::string rewritten = sign + (hex ? "0x" : "") + digits + (hex ? "p" : "e") + std::to_string(exponent);
    return {rewritten, i};
}

// Replaces the radix of one formatted floating conversion by a full stop:
// whatever the output holds besides digits, letters, signs and padding.
void normaliseRadix(std::string& piece) {
    std::string result;
    bool inRadix = false;
    for (char c : piece) {
        const bool plain = isHexDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' ||
                           c == '-' || c == ' ';
        if (plain) {
            result += c;
            inRadix = false;
        } else if (!inRadix) {
            result += '.';
            inRadix = true;
        }
    }
    piece.swap(result);
}

std::string formatOne(const char* spec, ...) {
    va_list args;
    va_start(args, spec);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, spec, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        throw std::runtime_error("formatting failed");
    }
    std::string out(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), spec, again);
    va_end(again);
    out.resize(static_cast<size_t>(length));
    return out;
}

// One floating conversion. The runtime drops the sign of a NaN; a negative
// one is printed as -inf is (sign, padding, letter case) with its letters
// changed, so that it reads "-nan" as the C library elsewhere writes it.
template <class Floating>
std::string formatFloating(const char* spec, Floating value) {
    if (!std::isnan(value) || !std::signbit(value)) return formatOne(spec, value);
    std::string piece = formatOne(spec, -std::numeric_limits<Floating>::infinity());
    const size_t lower = piece.find("inf");
    if (lower != std::string::npos) piece.replace(lower, 3, "nan");
    const size_t upper = piece.find("INF");
    if (upper != std::string::npos) piece.replace(upper, 3, "NAN");
    return piece;
}

enum class Length { None, Char, Short, Long, LongLong, Size, Max, Difference, LongDouble };

// One conversion with its argument taken from args; spec holds the whole
// conversion ("%-8.3f"), star values already in place of '*'.
std::string convert(const std::string& spec, char conversion, Length length, va_list& args) {
    const char* s = spec.c_str();
    switch (conversion) {
        case 'd':
        case 'i':
        case 'c':
            switch (length) {
                case Length::Long:
                    return formatOne(s, va_arg(args, long));
                case Length::LongLong:
                    return formatOne(s, va_arg(args, long long));
                case Length::Size:
                case Length::Difference:
                    return formatOne(s, va_arg(args, ptrdiff_t));
                case Length::Max:
                    return formatOne(s, va_arg(args, intmax_t));
                default:
                    return formatOne(s, va_arg(args, int));
            }
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            switch (length) {
                case Length::Long:
                    return formatOne(s, va_arg(args, unsigned long));
                case Length::LongLong:
                    return formatOne(s, va_arg(args, unsigned long long));
                case Length::Size:
                case Length::Difference:
                    return formatOne(s, va_arg(args, size_t));
                case Length::Max:
                    return formatOne(s, va_arg(args, uintmax_t));
                default:
                    return formatOne(s, va_arg(args, unsigned));
            }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            std::string piece = length == Length::LongDouble ? formatFloating(s, va_arg(args, long double))
                                                             : formatFloating(s, va_arg(args, double));
            normaliseRadix(piece);
            return piece;
        }
        case 's':
            return formatOne(s, va_arg(args, const char*));
        case 'p':
            return formatOne(s, va_arg(args, void*));
        default:
            throw std::runtime_error("unsupported conversion");
    }
}

Length readLength(const char*& p) {
    switch (*p) {
        case 'h':
            if (*++p == 'h') {
                ++p;
                return Length::Char;
            }
            return Length::Short;
        case 'l':
            if (*++p == 'l') {
                ++p;
                return Length::LongLong;
            }
            return Length::Long;
        case 'z':
            ++p;
            return Length::Size;
        case 'j':
            ++p;
            return Length::Max;
        case 't':
            ++p;
            return Length::Difference;
        case 'L':
            ++p;
            return Length::LongDouble;
        default:
            return Length::None;
    }
}

// Width or precision digits, or '*' replaced by the next int argument.
void copyCount(const char*& p, std::string& spec, va_list& args) {
    if (*p == '*') {
        spec += std::to_string(va_arg(args, int));
        ++p;
        return;
    }
    while (isDecimalDigit(*p)) spec += *p++;
}

}  // namespace

std::string formatC(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out;
    try {
        for (const char* p = format; *p != '\0';) {
            if (*p != '%') {
                out += *p++;
                continue;
            }
            if (p[1] == '%') {
                out += '%';
                p += 2;
                continue;
            }
            std::string spec(1, *p++);
            while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) spec += *p++;
            copyCount(p, spec, args);
            if (*p == '.') {
                spec += *p++;
                copyCount(p, spec, args);
            }
            const char* lengthStart = p;
            const Length length = readLength(p);
            spec.append(lengthStart, p);
            if (*p == '\0') throw std::runtime_error("incomplete conversion");
            const char conversion = *p++;
            spec += conversion;
            out += convert(spec, conversion, length, args);
        }
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
    return out;
}

float strtofC(const char* text, const char** end, bool* rangeError) {
    const PointFreeNumber number = pointFree(text);
    const int savedErrno = errno;
    errno = 0;
    float value = 0.0f;
    if (number.consumed == 0 && number.text.empty()) {
        *end = text;
    } else if (number.consumed == 0) {
        // inf or nan, read as the runtime reads them.
        char* stop = nullptr;
        value = std::strtof(text, &stop);
        *end = stop;
    } else {
        value = std::strtof(number.text.c_str(), nullptr);
        *end = text + number.consumed;
    }
    *rangeError = errno == ERANGE;
    errno = savedErrno;
    return value;
}

}  // namespace tarno

#pragma once

// Numbers in command texts and replies, written and read as the C locale has
// them (a full stop as decimal point, no grouping) whatever locale the
// application has set. <charconv>, which never consults a locale, does the
// work on every platform.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarno {

// Appends the decimal digits of value, after a minus sign when it is negative.
void appendInteger(std::string& text, int32_t value);
void appendInteger(std::string& text, uint32_t value);

// Appends value with `decimals` digits after a full stop (no point for 0; a
// negative count counts as 0), rounded from its exact binary value to the
// nearest, ties to even: what printf's "%.*f" prints in the C locale, all
// digits of the integer part included. Infinities and NaNs are "inf",
// "-inf", "nan" and "-nan".
void appendFixed(std::string& text, double value, int decimals);

struct ParsedFloat {
    float value = 0;
    // Characters the number took from the text; 0 when no number starts it
    // (the value is then 0).
    size_t length = 0;
    // strtof's ERANGE: the value overflowed to an infinity, or is below the
    // smallest normal float (after rounding to float precision) and inexact,
    // or the payload of "nan(chars)" overflowed 64 bits.
    bool outOfRange = false;
};

// Reads the number at the start of text as strtof does in the C locale: white
// space, a sign, then decimal digits with an optional point and an optional
// exponent; or "0x" and hexadecimal digits with an optional point and binary
// exponent ("p"); or "inf", "infinity", "nan", "nan(chars)" in any case. The
// value is the nearest float, ties to even; an overflow gives an infinity.
// For "nan(chars)", chars read as strtoull reads them in base 0 give the
// NaN's low 22 mantissa bits.
ParsedFloat parseFloat(std::string_view text);

}  // namespace tarno

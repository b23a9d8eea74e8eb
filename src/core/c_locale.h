#pragma once

// Number formatting and conversion in the "C" locale, whatever locale the
// application has set: a full stop as decimal point, no grouping.

#include <string>

namespace tarno {

// printf-style formatting.
std::string formatC(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// strtof: sets *end past the converted text (to text when nothing was
// converted) and *rangeError when the conversion reported ERANGE.
float strtofC(const char* text, const char** end, bool* rangeError);

}  // namespace tarno

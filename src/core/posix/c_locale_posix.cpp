/*
 * Formats and parses numbers by the C locale's rules, such as a point as decimal mark, whatever
 * locale the program has set. Formatting switches the calling thread's locale for the length of
 * the call, while parsing hands the locale to the library function. Both use one locale object,
 * made on first use and kept.
 */
#include <locale.h>

#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "core/c_locale.h"

namespace tarno {
namespace {

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// Makes the C locale current on this thread for the lifetime of the object.
class CLocaleScope {
public:
    CLocaleScope() : previous_(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

}  // namespace

std::string formatC(const char* format, ...) {
    CLocaleScope scope;
    char small[256];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) throw std::runtime_error("formatting failed");
    // The terminator needs a byte too: a length of 255 still fits, 256 goes to the larger buffer.
    if (static_cast<size_t>(length) < sizeof small) return std::string(small, length);
    std::vector<char> large(static_cast<size_t>(length) + 1);
    // The first pass used up args, so the list is started afresh.
    va_start(args, format);
    std::vsnprintf(large.data(), large.size(), format, args);
    va_end(args);
    return std::string(large.data(), length);
}

float strtofC(const char* text, const char** end, bool* rangeError) {
    char* stop = nullptr;
    int savedErrno = errno;
    // A successful parse leaves errno as it was, so an old ERANGE would otherwise read as this
    // call's.
    errno = 0;
    float value = strtof_l(text, &stop, cLocale());
    *rangeError = (errno == ERANGE);
    errno = savedErrno;
    *end = stop;
    return value;
}

}  // namespace tarno

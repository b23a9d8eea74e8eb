/*
 * Turns command-line text into numbers and throws UsageError unless the whole text is a number in
 * range. parseWhole does the work for integers; the int32, uint32 and port versions hand it their
 * limits, which makes their narrowing casts lossless. parseTypedList splits a list at its commas
 * and sends each piece to the integer or the float parser by its kind letter.
 */
#include "numbers.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "options.h"
#include "session.h"

namespace tarno_cli {

namespace {

std::string range(long long low, long long high) {
    return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

}  // namespace

long long parseWhole(const std::string& text, const std::string& what, long long low, long long high) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would be taken for a range error.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // strtoll skips leading blanks and turns empty text into 0 with end at the terminator, so both
    // cases need a test of their own.
    const bool blank = text.empty() || text[0] == ' ' || text[0] == '\t';
    if (blank || *end != '\0' || errno == ERANGE || value < low || value > high) {
        throw UsageError(what + " must be " + range(low, high) + ": '" + text + "'");
    }
    return value;
}

int32_t parseInt32(const std::string& text, const std::string& what) {
    return static_cast<int32_t>(
        parseWhole(text, what, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

uint32_t parseUint32(const std::string& text, const std::string& what) {
    // The upper limit, 4294967295, fits in a long long, so "-1" is refused as below 0 instead of
    // wrapping to a large value.
    return static_cast<uint32_t>(parseWhole(text, what, 0, std::numeric_limits<uint32_t>::max()));
}

int parsePort(const std::string& text, const std::string& what) {
    return static_cast<int>(parseWhole(text, what, 1, 65535));
}

float parseFloat(const std::string& text, const std::string& what) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    const bool blank = text.empty() || text[0] == ' ' || text[0] == '\t';
    // strtod accepts "inf" and "nan" and returns infinity for "1e400"; isfinite refuses all three.
    // The FLT_MAX test must come before the cast below, which is undefined for a double outside
    // float's range.
    if (blank || *end != '\0' || !std::isfinite(value) || std::fabs(value) > FLT_MAX ||
        (errno == ERANGE && value != 0)) {
        throw UsageError(what + " must be a finite number from -3.40282e+38 to 3.40282e+38: '" + text + "'");
    }
    return static_cast<float>(value);
}

std::vector<ListValue> parseTypedList(const std::string& text, const std::string& kinds,
                                      const std::string& what) {
    // Empty pieces count: "1,,3" passes the check against three kinds and then fails in its own
    // parser as field 2.
    const std::vector<std::string> pieces = splitAt(text, ',');
    if (pieces.size() != kinds.size()) {
        throw UsageError(what + " takes " + std::to_string(kinds.size()) + " comma-separated numbers, not " +
                         std::to_string(pieces.size()));
    }
    std::vector<ListValue> values(kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        const std::string name = what + " field " + std::to_string(i + 1);
        if (kinds[i] == 'i')
            values[i].integer = parseInt32(pieces[i], name);
        else
            values[i].real = parseFloat(pieces[i], name);
    }
    return values;
}

}  // namespace tarno_cli

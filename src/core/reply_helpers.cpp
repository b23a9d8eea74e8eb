/*
 * Turns reply text into fields and typed values. splitFields cuts the text into owned strings,
 * fieldAt picks one by position, and valueOf, copyValue and the number readers each work on a
 * single piece of text. A missing field, a missing value or an unusable number ends in
 * MalformedReply. No state is kept between calls.
 */
#include "core/reply_helpers.h"

#include <cstring>
#include <limits>

#include "core/c_numbers.h"

namespace tarno {
namespace {

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

template <class Integer>
Integer toInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isCSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate towards the sign so that the most negative value fits.
    constexpr Integer low = std::numeric_limits<Integer>::min();
    constexpr Integer high = std::numeric_limits<Integer>::max();
    Integer value = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        const Integer digit = static_cast<Integer>(text[i] - '0');
        if (negative) {
            // The bound is checked before multiplying, because signed overflow is undefined. For
            // int32_t, -214748364 followed by 8 passes, as (low + 8) / 10 is -214748364; followed
            // by 9 the quotient truncates to -214748363 and it throws.
            if (value < (low + digit) / 10) throw MalformedReply{};
            value = static_cast<Integer>(value * 10 - digit);
        } else {
            if (value > (high - digit) / 10) throw MalformedReply{};
            value = static_cast<Integer>(value * 10 + digit);
        }
    }
    // Reached by empty text, white space alone or a lone sign.
    if (digits == 0) throw MalformedReply{};
    return value;
}

}  // namespace

bool isErrorReply(std::string_view reply) {
    return reply.size() >= 5 && reply.compare(0, 5, "ERROR") == 0;
}

std::string failurePrefix(std::string_view command) {
    std::string prefix;
    prefix.reserve(command.size() + kFailureSuffix.size());
    prefix.append(command).append(kFailureSuffix);
    return prefix;
}

std::vector<std::string> splitFields(std::string_view text, std::string_view delimiters) {
    std::vector<std::string> fields;
    size_t position = 0;
    while (true) {
        // Runs of delimiters are skipped whole, so empty fields vanish: "a,,b" split at "," gives
        // two fields, with b at position 1.
        const size_t start = text.find_first_not_of(delimiters, position);
        if (start == std::string_view::npos) break;
        size_t stop = text.find_first_of(delimiters, start);
        if (stop == std::string_view::npos) stop = text.size();
        fields.emplace_back(text.substr(start, stop - start));
        position = stop;
    }
    return fields;
}

// The result refers into fields, so it must not outlive that vector.
const std::string& fieldAt(const std::vector<std::string>& fields, size_t position) {
    if (position >= fields.size()) throw MalformedReply{};
    return fields[position];
}

std::string valueOf(std::string_view field) {
    std::vector<std::string> pieces = splitFields(field, "=");
    // "key=" and "=5" each give one piece and are refused; "k=a=b" gives "a".
    if (pieces.size() < 2) throw MalformedReply{};
    return std::move(pieces[1]);
}

void copyValue(std::string_view field, char* destination, size_t capacity) {
    // Cleared before valueOf can throw, so a field without a value leaves zeros too.
    std::memset(destination, 0, capacity);
    const std::string value = valueOf(field);
    if (value.size() > capacity) throw MalformedReply{};
    std::memcpy(destination, value.data(), value.size());
}

int32_t toInt(std::string_view text) {
    return toInteger<int32_t>(text);
}

int64_t toInt64(std::string_view text) {
    return toInteger<int64_t>(text);
}

float toFloat(std::string_view text) {
    const ParsedFloat number = parseFloat(text);
    if (number.length == 0 || number.outOfRange) throw MalformedReply{};
    return number.value;
}

}  // namespace tarno

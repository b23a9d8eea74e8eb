#pragma once

// Reading reply lines: the error-reply test, failure texts, and the field-list
// helpers the command classes parse replies with. A helper that cannot do its
// job throws MalformedReply; the command that called it refuses the reply.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarno {

struct MalformedReply {};

inline constexpr std::string_view kFailureSuffix = " command execute failed. Received message is: ";

// True when the reply's first five bytes are "ERROR".
bool isErrorReply(std::string_view reply);

// The command text (or fixed command word) followed by kFailureSuffix; the
// reply is appended to it to form a failure text.
std::string failurePrefix(std::string_view command);

// The maximal runs of bytes that are not in delimiters, in order.
std::vector<std::string> splitFields(std::string_view text, std::string_view delimiters);

// The field at a zero-based position.
const std::string& fieldAt(const std::vector<std::string>& fields, size_t position);

// The value of a key=value field: the second piece when split at "=".
std::string valueOf(std::string_view field);

// Zero-fills capacity bytes of destination and copies the field's value into
// it, without terminator when the value fills it. A value longer than the
// capacity leaves the destination all zeros and throws.
void copyValue(std::string_view field, char* destination, size_t capacity);

// Decimal integer after optional white space and sign; trailing bytes are
// ignored. Throws when no digit was read or the value is out of range.
int32_t toInt(std::string_view text);
int64_t toInt64(std::string_view text);

// The number at the start of text as strtof reads it in the C locale
// (parseFloat); trailing bytes are ignored. Throws when nothing was converted
// or on a range error.
float toFloat(std::string_view text);

}  // namespace tarno

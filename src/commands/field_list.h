#pragma once

// A reply read as a list of key=value fields, taken by position. Every
// accessor throws MalformedReply when the field is missing, has no value or
// does not convert, so a command stops parsing at the first bad field.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/reply_helpers.h"

namespace tarno {

class FieldList {
public:
    // Splits the reply at commas; fewer than minimumFields fields make it
    // malformed before anything is read.
    FieldList(const std::string& reply, size_t minimumFields);

    const std::string& field(size_t position) const { return fieldAt(fields_, position); }
    std::string value(size_t position) const { return valueOf(field(position)); }
    int32_t int32At(size_t position) const { return toInt(value(position)); }
    int64_t int64At(size_t position) const { return toInt64(value(position)); }
    float floatAt(size_t position) const { return toFloat(value(position)); }
    // Zero-fills the destination, then copies the value (copyValue).
    void copyTextAt(size_t position, char* destination, size_t capacity) const {
        copyValue(field(position), destination, capacity);
    }

private:
    std::vector<std::string> fields_;
};

}  // namespace tarno

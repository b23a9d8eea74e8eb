#pragma once

// Checking which fields of a record a refused reply has already written: the
// record's fields (slots) are listed in the order a command writes them, and
// the expected record takes the first `written` slots from a fully parsed
// record and the rest from the record as it was before.

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace tarno::test {

struct Slot {
    size_t offset;
    size_t size;
};

template <class Record>
Record partlyWritten(const Record& before, const Record& parsed, const std::vector<Slot>& slots,
                     size_t written) {
    Record expected;
    std::memcpy(&expected, &before, sizeof expected);
    for (size_t i = 0; i < written && i < slots.size(); ++i) {
        std::memcpy(reinterpret_cast<char*>(&expected) + slots[i].offset,
                    reinterpret_cast<const char*>(&parsed) + slots[i].offset, slots[i].size);
    }
    return expected;
}

// A record filled with one byte pattern, so that every untouched byte shows.
template <class Record>
Record patterned(unsigned char pattern = 0x5a) {
    Record record;
    std::memset(&record, pattern, sizeof record);
    return record;
}

template <class Record>
bool sameBytes(const Record& a, const Record& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Fields joined by commas.
inline std::string joined(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& field : fields) line += (line.empty() ? "" : ",") + field;
    return line;
}

}  // namespace tarno::test

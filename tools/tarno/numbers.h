#pragma once

// Whole-text conversions of command-line numbers, each checked against the
// type and range of the argument it feeds. Every failure is a UsageError that
// names the argument and its range.

#include <cstdint>
#include <string>
#include <vector>

namespace tarno_cli {

int32_t parseInt32(const std::string& text, const std::string& what);
uint32_t parseUint32(const std::string& text, const std::string& what);
// A whole number from low to high.
long long parseWhole(const std::string& text, const std::string& what, long long low, long long high);
// A finite number within the range of float.
float parseFloat(const std::string& text, const std::string& what);
// A TCP port, 1 to 65535.
int parsePort(const std::string& text, const std::string& what);

// One field of a parameter list: 'f' a float, 'i' an int32.
struct ListValue {
    float real = 0;
    int32_t integer = 0;
};

// "1,2.5,3" against kinds such as "ffi": one value per kind; the fields are
// named "what field N" in errors.
std::vector<ListValue> parseTypedList(const std::string& text, const std::string& kinds,
                                      const std::string& what);

}  // namespace tarno_cli

#pragma once

// A small JSON reader for scenario files: the whole of RFC 8259, each value
// keeping the line it starts on, so that a mistake can be named by line.

#include <string>
#include <vector>

namespace tarno_sim::json {

struct Value {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Kind::Null;
    int line = 1;
    bool boolean = false;
    double number = 0;
    std::string text;                // String
    std::vector<Value> items;        // Array; Object: the member values
    std::vector<std::string> names;  // Object: the member names, in order
};

// Parses text as one JSON value. On failure returns false with error as
// "line N: what was wrong". Nesting deeper than kDeepest is refused, so no
// input can exhaust the stack.
constexpr int kDeepest = 64;
bool parse(const std::string& text, Value& value, std::string& error);

const char* kindName(Value::Kind kind);

}  // namespace tarno_sim::json

#pragma once

// Small text helpers shared by the discovery rules.

#include <string>
#include <string_view>

namespace tarno {

inline bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Lower-cases ASCII letters only; other bytes stay as they are.
inline std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

}  // namespace tarno

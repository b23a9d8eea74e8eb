#pragma once

// Device strings as the device list keeps them.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarno {

// A USB string descriptor holds at most 126 characters.
inline constexpr size_t kDescriptorCharacters = 126;
// HID strings are kept to 127 bytes.
inline constexpr size_t kHidStringBytes = 127;

// The text cut to at most maxCharacters characters and maxBytes bytes (never
// inside a UTF-8 sequence), with every "," and "&" turned into a space so
// that the list's separators stay unambiguous.
std::string descriptor_text(std::string_view text, size_t maxCharacters, size_t maxBytes);

}  // namespace tarno

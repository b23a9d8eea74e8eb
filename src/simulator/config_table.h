#pragma once

// The simulated instrument's configuration: each key with its value text.

#include <cstddef>
#include <optional>
#include <string_view>

namespace tarno {

struct config_entry {
    std::string_view key;
    std::string_view value;
};

// The value of key, compared exactly (length and bytes); none for any other
// key, the empty one included.
std::optional<std::string_view> config_value(std::string_view key);

// Every entry, in table order.
const config_entry* config_entries();
size_t config_entry_count();

}  // namespace tarno

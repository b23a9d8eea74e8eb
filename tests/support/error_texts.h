#pragma once

#include <string>
#include <vector>

#include "core/error_queue.h"

namespace tarno::test {

// Empties the library-wide failure-text queue and returns what it held.
inline std::vector<std::string> takeAllErrors() {
    std::vector<std::string> texts;
    std::string text;
    while (takeError(text)) texts.push_back(text);
    return texts;
}

}  // namespace tarno::test

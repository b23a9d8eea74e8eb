#pragma once

// Makes a German locale, whose decimal point is a comma, the application's
// locale: de_DE.UTF-8 where the C library has POSIX names, German_Germany.1252
// on Windows. Returns the name set, or nullptr when neither is there.

#include <clocale>

namespace tarno::test {

inline const char* setCommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "German_Germany.1252"}) {
        if (const char* set = std::setlocale(LC_ALL, name)) return set;
    }
    return nullptr;
}

}  // namespace tarno::test

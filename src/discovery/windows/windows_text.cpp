/*
 * Converts UTF-16 to ANSI text in two passes: the first call only measures the bytes needed, and
 * the second fills a string of exactly that size.
 */
#include "discovery/windows/windows_text.h"

namespace tarno {

std::string ansiText(const wchar_t* text, size_t maxUnits) {
    size_t units = 0;
    while (units < maxUnits && text[units] != L'\0') ++units;
    if (units == 0) return {};
    const int length = static_cast<int>(units);
    const int bytes = ::WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string narrow(static_cast<size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text, length, &narrow[0], bytes, nullptr, nullptr);
    return narrow;
}

}  // namespace tarno

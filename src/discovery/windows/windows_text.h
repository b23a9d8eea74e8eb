#pragma once

// UTF-16 text of the Windows calls in the ANSI code page, and back.

#include <windows.h>

#include <string>

namespace tarno {

// At most maxUnits UTF-16 units (stopping at a zero), in the ANSI code page.
std::string ansiText(const wchar_t* text, size_t maxUnits);

}  // namespace tarno

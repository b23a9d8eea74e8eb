#pragma once

// Argument checks shared by the instrument functions, made before anything is
// queued: null pointers, and caller texts that would break the command line.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "api/instrument_call.h"
#include "commands/command_text.h"

namespace tarno {

inline bool anyNull(std::initializer_list<const void*> pointers) {
    for (const void* pointer : pointers) {
        if (pointer == nullptr) return true;
    }
    return false;
}

// An instrument call that needs caller storage or a parameter record: a null
// pointer among them gives RESULT_FAILED at once, with no failure text.
template <class Make>
int32_t callWithStorage(TARNO_HANDLE handle, std::initializer_list<const void*> pointers,
                        Make&& make) noexcept {
    if (anyNull(pointers)) return guardedCall(failWithoutText);
    return callInstrument(handle, std::forward<Make>(make));
}

inline std::string lineBreakRefusal(std::string_view commandWord) {
    return std::string(commandWord) + " refused: the text contains a line break (CR or LF)";
}

// An instrument call that appends the caller's text to commandWord. A null
// handle, text or storage pointer gives RESULT_FAILED with no failure text; a
// text holding CR or LF gives RESULT_FAILED with one failure text, and
// nothing is sent.
template <class Make>
int32_t callWithText(TARNO_HANDLE handle, std::string_view commandWord, const char* text,
                     std::initializer_list<const void*> storage, Make&& make) noexcept {
    return guardedCall([&]() -> int32_t {
        if (handle == nullptr || text == nullptr || anyNull(storage)) return failWithoutText();
        if (containsLineBreak(text)) return refuseArgument(lineBreakRefusal(commandWord));
        return callInstrument(handle, std::forward<Make>(make));
    });
}

}  // namespace tarno

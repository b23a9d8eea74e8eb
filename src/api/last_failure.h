#pragma once

// The outcome of the calling thread's most recent instrument call, for
// TARNO_GetLastFailure: whether it failed, and the failure text it queued
// (empty when it queued none).

#include <string>

namespace tarno {

void recordSuccess() noexcept;
// Keeps a copy of text; out of memory, the failure is kept with an empty text.
void recordFailure(const std::string& text) noexcept;
// False when the thread's most recent call succeeded, or it has made none.
bool lastFailure(const std::string*& text) noexcept;

}  // namespace tarno

#pragma once

// The library-wide queue of failure texts, shared by every handle and thread.

#include <cstddef>
#include <string>

namespace tarno {

// The queue keeps at most this many texts and bytes; beyond either bound the
// oldest texts are dropped (the newest always stays).
inline constexpr size_t kMaxQueuedErrors = 1024;
inline constexpr size_t kMaxQueuedErrorBytes = 4 * 1024 * 1024;

void pushError(std::string text);
// Takes the oldest text out of the queue; false when it is empty.
bool takeError(std::string& text);

}  // namespace tarno

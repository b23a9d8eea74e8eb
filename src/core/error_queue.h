#pragma once

// The library-wide queue of failure texts, shared by every handle and thread.

#include <string>

namespace tarno {

void pushError(std::string text);
// Takes the oldest text out of the queue; false when it is empty.
bool takeError(std::string& text);

}  // namespace tarno

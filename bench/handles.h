#pragma once

// Opening the handles the rows measure.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tarno.h"

namespace tarno::bench {

TARNO_HANDLE openTcp(uint16_t port);
// A handle on an in-process simulated instrument, whatever the mode.
TARNO_HANDLE openSimulated();
// A serial handle on a pseudo-terminal slave, found as an attached
// instrument by discovery; null when the serial layer cannot open it.
TARNO_HANDLE openSerial(const std::string& ptyPath);

// Opens count handles with open, from openers threads side by side (a TCP
// open waits a second for stale input); the handles that opened.
std::vector<TARNO_HANDLE> openMany(size_t count, size_t openers,
                                   const std::function<TARNO_HANDLE(size_t)>& open);
void closeAll(std::vector<TARNO_HANDLE>& handles);

}  // namespace tarno::bench

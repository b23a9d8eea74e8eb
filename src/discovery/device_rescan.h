#pragma once

// The rescan: asks the system which devices are present and merges them into
// the device table.

#include <cstdint>

namespace tarno {

// Runs one full rescan. Rescans on several threads run one after another.
void device_rescan();

// Internal: how many rescans have run since the library was loaded.
uint64_t rescan_count();

}  // namespace tarno

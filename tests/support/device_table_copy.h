#pragma once

// A copy of the library-wide device table for tests to look at, taken under
// the table lock, without the ports the entries hold.

#include <mutex>
#include <vector>

#include "discovery/device_table.h"

namespace tarno::test {

inline std::vector<device_entry> deviceTableCopy() {
    std::lock_guard<std::mutex> lock(device_table_lock());
    std::vector<device_entry> copy = device_table();
    for (device_entry& entry : copy) entry.os_handle.reset();
    return copy;
}

}  // namespace tarno::test

#pragma once

// The library-wide table of attached devices that the rescan keeps up to date
// and the serial layer opens ports through.
//
// Locking: one table lock guards device_table and next_port_number. Holders
// only look entries up or change them; no I/O runs under it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/open_port.h"

namespace tarno {

enum device_kind : int32_t { DEVICE_USB = 0, DEVICE_COM = 1, DEVICE_HID = 2 };

inline constexpr size_t kIdCapacity = 5;
inline constexpr size_t kTextCapacity = 255;

// One attached device.
struct device_entry {
    int32_t kind = DEVICE_USB;
    char vid[kIdCapacity] = {};
    char pid[kIdCapacity] = {};
    char manufacturer[kTextCapacity] = {};
    char product[kTextCapacity] = {};
    char serial[kTextCapacity] = {};
    char port_name[kTextCapacity] = {};
    int32_t port_number = -1;
    std::shared_ptr<OpenPort> os_handle;
    int32_t is_open = 0;
    // Where the platform found the USB device (on Linux its sysfs folder), so
    // that a port can be tied to it directly; empty when unknown. Used only
    // within a rescan, and no part of a device's identity.
    std::string location;
    // Added when a port was opened by its name without discovery listing it
    // (a virtual port, a pseudo-terminal): rescans keep the entry.
    bool opened_by_name = false;
};

// Copies text into a fixed field, cut to leave room for the terminating zero.
template <size_t N>
void setField(char (&field)[N], std::string_view text) {
    const size_t length = text.size() < N - 1 ? text.size() : N - 1;
    // An empty view may have no data at all, which memcpy must not be given.
    if (length > 0) std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, N - length);
}

// Guards everything below that says "under the table lock".
std::mutex& device_table_lock();
// Under the table lock.
std::vector<device_entry>& device_table();
// Under the table lock: the number the next new entry takes.
int32_t& next_port_number();

}  // namespace tarno

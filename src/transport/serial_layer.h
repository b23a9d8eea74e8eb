#pragma once

// The serial layer: ports named by port numbers, each standing for one entry
// of the library-wide device table that discovery keeps up to date.
//
// Locking: one table lock guards device_table, next_port_number and
// port_settings. Every operation holds it only to find its entry; the port's
// own I/O runs outside it, on a shared reference to the port, so a long write
// on one port never stalls another port's reads, nor a rescan.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "transport/serial_port.h"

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
    std::shared_ptr<SerialPort> os_handle;
    int32_t is_open = 0;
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
// Under the table lock: the settings the latest port_open applied.
serial_line_settings& port_settings();

// A copy of the table, without the port handles.
std::vector<device_entry> device_table_snapshot();

// Under the table lock. The position of the entry with this number; -2 for a
// number never given, -1 for one whose entry is gone.
int32_t find_port(int32_t portNumber);
// Under the table lock. The first entry of that kind whose serial, else whose
// port name, equals text exactly; -1 when none.
int32_t find_by_serial(const char* text, int32_t kind);

// Applies the line settings to a freshly opened port.
bool configure_port(SerialPort& port, const serial_line_settings& settings);

// The port number (0 or more); -2 no serial port matches text, even after a
// rescan; -1 the port cannot be opened or configured.
int32_t port_open(const char* text, uint32_t baudRate, int32_t unused);
// Bytes read (1 or more); 0 nothing waiting; -1 unknown port; -3 not open;
// -4 the read failed (the port has gone).
int32_t port_read(int32_t portNumber, char* buffer, int32_t capacity);
// The length when all was written; -1 unknown port; -3 not open; -4 the write
// time-out ran out first; -5 the write failed.
int32_t port_write(int32_t portNumber, const char* data, int32_t length);
// Bit 0 discards input, bit 1 output. 0; -2 unknown port.
int32_t port_purge(int32_t portNumber, int32_t flags);
// 0 closed; -1 unknown port; -3 not open.
int32_t port_close(int32_t portNumber);

// Waits up to timeout for input on an open port; returns at once for a port
// number that is unknown or not open.
void port_wait_input(int32_t portNumber, std::chrono::milliseconds timeout);

inline constexpr std::chrono::milliseconds kWriteTimeout{5000};

}  // namespace tarno

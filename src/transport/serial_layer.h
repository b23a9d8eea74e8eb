#pragma once

// The serial layer: ports named by port numbers, each standing for one entry
// of the library-wide device table that discovery keeps up to date.
//
// Locking: the table lock also guards port_settings. Every operation holds it
// only to find its entry; the port's own I/O runs outside it, on a shared
// reference to the port, so a long write on one port never stalls another
// port's reads, nor a rescan.

#include <chrono>
#include <cstdint>

#include "discovery/device_table.h"
#include "transport/serial_port.h"

namespace tarno {

// Under the table lock: the settings the latest port_open applied.
serial_line_settings& port_settings();

// Under the table lock. The position of the entry with this number; -2 for a
// number never given, -1 for one whose entry is gone.
int32_t find_port(int32_t portNumber);
// Under the table lock. The first entry of that kind whose serial, else whose
// port name, equals text exactly; -1 when none.
int32_t find_by_serial(const char* text, int32_t kind);

// Applies the line settings to a freshly opened port.
bool configure_port(SerialPort& port, const serial_line_settings& settings);

// The port number (0 or more); -2 no serial port matches text, even after a
// rescan; -1 the port cannot be opened or configured. A matching entry whose
// port no longer belongs to it, or has gone, also gets one rescan first.
// Text in the platform's port form that still matches nothing after the
// rescan, and names an existing serial port, gets a bare entry and opens.
int32_t port_open(const char* text, uint32_t baudRate, int32_t unused);
// The length when all was written; -1 unknown port; -3 not open; -4 the write
// time-out ran out first; -5 the write failed.
int32_t port_write(int32_t portNumber, const char* data, int32_t length);
// Bit 0 discards input, bit 1 output. 0; -2 unknown port.
int32_t port_purge(int32_t portNumber, int32_t flags);
// 0 closed; -1 unknown port; -3 not open.
int32_t port_close(int32_t portNumber);
// Waits up to timeout for input, then reads what is waiting: bytes read (1
// or more); 0 nothing came; -1 unknown port; -3 not open; -4 the read failed
// (the port has gone).
int32_t port_read_within(int32_t portNumber, char* buffer, int32_t capacity,
                         std::chrono::milliseconds timeout);

inline constexpr std::chrono::milliseconds kWriteTimeout{5000};

}  // namespace tarno

#pragma once

// The serial layer: ports named by port numbers, each standing for one entry
// of the library-wide device table that discovery keeps up to date. Opening
// is in port_open.cpp, the I/O in port_io.cpp, the table lookups they share
// in port_registry.h.
//
// Locking: every operation holds the table lock only to find its entry; the
// port's own I/O runs outside it, on a shared reference to the port, so a
// long write on one port never stalls another port's reads, nor a rescan.

#include <chrono>
#include <cstdint>

namespace tarno {

// The port number (0 or more); -2 no serial port matches text, even after a
// rescan; -1 the port cannot be opened or configured. A matching entry whose
// port no longer belongs to it, or has gone, also gets one rescan first.
// Text in the platform's port form that still matches nothing after the
// rescan, and names an existing serial port, gets a bare entry and opens.
int32_t port_open(const char* text, uint32_t baudRate, int32_t unused);
// Waits up to timeout for input, then reads what is waiting: bytes read (1
// or more); 0 nothing came; -1 unknown port; -3 not open; -4 the read failed
// (the port has gone).
int32_t port_read_within(int32_t portNumber, char* buffer, int32_t capacity,
                         std::chrono::milliseconds timeout);
// The length when all was written; -1 unknown port; -3 not open; -4 the write
// time-out ran out first; -5 the write failed.
int32_t port_write(int32_t portNumber, const char* data, int32_t length);
// Bit 0 discards input, bit 1 output. 0; -2 unknown port.
int32_t port_purge(int32_t portNumber, int32_t flags);
// 0 closed; -1 unknown port; -3 not open.
int32_t port_close(int32_t portNumber);

inline constexpr std::chrono::milliseconds kWriteTimeout{5000};

}  // namespace tarno

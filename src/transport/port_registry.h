#pragma once

// The serial ports in the device table, as the serial layer's opening and
// I/O find them.
//
// Locking: the table lock also guards port_settings. Holders only look
// entries up or change them; no I/O runs under it.

#include <cstdint>
#include <memory>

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

// The port an entry holds; null when none. Only the serial layer stores
// ports in the table.
std::shared_ptr<SerialPort> serialPortOf(const device_entry& entry);

// Takes the table lock to find the open port behind a number, for I/O after
// the lock is let go: 0 with port set; -1 unknown number; -3 not open.
int32_t acquireOpenPort(int32_t portNumber, std::shared_ptr<SerialPort>& port);

}  // namespace tarno

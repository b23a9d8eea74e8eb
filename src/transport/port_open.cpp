// Opening a serial port by serial number or port name: which entry of the
// device table a text names, when the table is rescanned first, and the open
// and line settings of the port the entry then holds.

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "discovery/device_rescan.h"
#include "discovery/discovery_passes.h"
#include "transport/port_registry.h"
#include "transport/serial_layer.h"

namespace tarno {
namespace {

// Looks text up among the serial ports: a copy of the entry without its
// port, or false when none matches.
bool lookUp(const char* text, device_entry& found) {
    std::lock_guard<std::mutex> lock(device_table_lock());
    const int32_t position = find_by_serial(text, DEVICE_COM);
    if (position < 0) return false;
    found = device_table()[static_cast<size_t>(position)];
    found.os_handle.reset();
    return true;
}

// Opens and configures the entry's port and stores it there: the port
// number; -1 when the port cannot be opened or configured, or the entry was
// dropped or opened meanwhile.
int32_t openEntry(const device_entry& found, uint32_t baudRate) {
    serial_line_settings settings;
    {
        std::lock_guard<std::mutex> lock(device_table_lock());
        serial_line_settings& shared = port_settings();
        shared = serial_line_settings{};
        shared.baud_rate = baudRate;
        settings = shared;
    }

    std::shared_ptr<SerialPort> port = openSerialPort(serialDeviceName(found.port_name));
    if (!port) return -1;
    if (!port->configure(settings)) {
        port->close();
        return -1;
    }
    {
        std::lock_guard<std::mutex> lock(device_table_lock());
        const int32_t position = find_port(found.port_number);
        // A rescan may have dropped the entry meanwhile.
        if (position >= 0) {
            device_entry& entry = device_table()[static_cast<size_t>(position)];
            if (!entry.is_open) {
                entry.os_handle = port;
                entry.is_open = 1;
                return found.port_number;
            }
        }
    }
    port->close();
    return -1;
}

// The entry of a port that discovery does not list, found by its name or
// added bare: false when text names no existing serial port.
bool namedEntry(const char* text, device_entry& found) {
    std::string portName;
    if (!serial_port_by_name(text, portName)) return false;
    std::lock_guard<std::mutex> lock(device_table_lock());
    std::vector<device_entry>& table = device_table();
    const auto known = std::find_if(table.begin(), table.end(), [&](const device_entry& entry) {
        return entry.kind == DEVICE_COM && portName == entry.port_name;
    });
    if (known == table.end()) {
        device_entry added;
        added.kind = DEVICE_COM;
        setField(added.port_name, portName);
        added.port_number = next_port_number()++;
        added.opened_by_name = true;
        table.push_back(std::move(added));
        found = table.back();
    } else {
        found = *known;
    }
    found.os_handle.reset();
    return true;
}

}  // namespace

int32_t port_open(const char* text, uint32_t baudRate, int32_t) {
    if (text == nullptr || *text == '\0') return -2;
    // A cached entry is trusted while its port still belongs to it: port names
    // can pass to another device after a replug. When it does not, when its
    // port turns out to have gone, or when nothing matches, one rescan
    // refreshes the table and the lookup runs again.
    device_entry found;
    if (lookUp(text, found) && port_still_belongs_to(found)) {
        if (found.is_open) return -1;
        const int32_t portNumber = openEntry(found, baudRate);
        if (portNumber >= 0 || port_still_belongs_to(found)) return portNumber;
    }
    device_rescan();
    // A port that discovery does not list still opens by its name.
    const bool listed = lookUp(text, found) && (!found.opened_by_name || port_still_belongs_to(found));
    if (!listed && !namedEntry(text, found)) return -2;
    if (found.is_open) return -1;
    return openEntry(found, baudRate);
}

}  // namespace tarno

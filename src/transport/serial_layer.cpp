#include "transport/serial_layer.h"

#include <algorithm>
#include <string>

#include "discovery/device_rescan.h"
#include "discovery/discovery_passes.h"

namespace tarno {
namespace {

serial_line_settings& settingsOf() {
    static serial_line_settings settings;
    return settings;
}

// The port an entry holds; only this layer stores ports in the table.
std::shared_ptr<SerialPort> serialPortOf(const device_entry& entry) {
    return std::dynamic_pointer_cast<SerialPort>(entry.os_handle);
}

// Finds the open port behind a number, for I/O outside the table lock.
// 0 with port set; -1 unknown number; -3 not open.
int32_t acquire(int32_t portNumber, std::shared_ptr<SerialPort>& port) {
    std::lock_guard<std::mutex> lock(device_table_lock());
    const int32_t position = find_port(portNumber);
    if (position < 0) return -1;
    const device_entry& entry = device_table()[static_cast<size_t>(position)];
    if (!entry.is_open) return -3;
    port = serialPortOf(entry);
    return port ? 0 : -3;
}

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
    if (!configure_port(*port, settings)) {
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

serial_line_settings& port_settings() {
    return settingsOf();
}

int32_t find_port(int32_t portNumber) {
    if (portNumber < 0 || portNumber >= next_port_number()) return -2;
    const std::vector<device_entry>& table = device_table();
    for (size_t position = 0; position < table.size(); ++position) {
        if (table[position].port_number == portNumber) return static_cast<int32_t>(position);
    }
    return -1;
}

int32_t find_by_serial(const char* text, int32_t kind) {
    const std::vector<device_entry>& table = device_table();
    auto first = [&](auto field) -> int32_t {
        for (size_t position = 0; position < table.size(); ++position) {
            const device_entry& entry = table[position];
            if (entry.kind == kind && std::strcmp(field(entry), text) == 0)
                return static_cast<int32_t>(position);
        }
        return -1;
    };
    const int32_t bySerial = first([](const device_entry& entry) { return entry.serial; });
    return bySerial >= 0 ? bySerial : first([](const device_entry& entry) { return entry.port_name; });
}

bool configure_port(SerialPort& port, const serial_line_settings& settings) {
    return port.configure(settings);
}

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

int32_t SerialPort::readWithin(char* buffer, int32_t capacity, std::chrono::milliseconds timeout) {
    waitForInput(timeout);
    const int32_t waiting = bytesWaiting();
    if (waiting <= 0 || buffer == nullptr || capacity <= 0) return waiting < 0 ? -1 : 0;
    return read(buffer, std::min(waiting, capacity));
}

int32_t port_read_within(int32_t portNumber, char* buffer, int32_t capacity,
                         std::chrono::milliseconds timeout) {
    std::shared_ptr<SerialPort> port;
    if (const int32_t refused = acquire(portNumber, port); refused != 0) return refused;
    const int32_t count = port->readWithin(buffer, capacity, timeout);
    return count < 0 ? -4 : count;
}

int32_t port_write(int32_t portNumber, const char* data, int32_t length) {
    std::shared_ptr<SerialPort> port;
    if (const int32_t refused = acquire(portNumber, port); refused != 0) return refused;
    if (length < 0 || (data == nullptr && length > 0)) return -5;
    const int32_t written = port->write(data, length, kWriteTimeout);
    if (written < 0) return -5;
    return written == length ? length : -4;
}

int32_t port_purge(int32_t portNumber, int32_t flags) {
    std::shared_ptr<SerialPort> port;
    {
        std::lock_guard<std::mutex> lock(device_table_lock());
        const int32_t position = find_port(portNumber);
        if (position < 0) return -2;
        port = serialPortOf(device_table()[static_cast<size_t>(position)]);
    }
    if (port) port->purge((flags & 1) != 0, (flags & 2) != 0);
    return 0;
}

int32_t port_close(int32_t portNumber) {
    std::shared_ptr<OpenPort> port;
    {
        std::lock_guard<std::mutex> lock(device_table_lock());
        const int32_t position = find_port(portNumber);
        if (position < 0) return -1;
        device_entry& entry = device_table()[static_cast<size_t>(position)];
        if (!entry.is_open) return -3;
        port = std::move(entry.os_handle);
        entry.os_handle.reset();
        entry.is_open = 0;
    }
    if (port) port->close();
    return 0;
}

}  // namespace tarno

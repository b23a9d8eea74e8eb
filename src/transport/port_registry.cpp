#include "transport/port_registry.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace tarno {

serial_line_settings& port_settings() {
    static serial_line_settings settings;
    return settings;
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

std::shared_ptr<SerialPort> serialPortOf(const device_entry& entry) {
    return std::dynamic_pointer_cast<SerialPort>(entry.os_handle);
}

int32_t acquireOpenPort(int32_t portNumber, std::shared_ptr<SerialPort>& port) {
    std::lock_guard<std::mutex> lock(device_table_lock());
    const int32_t position = find_port(portNumber);
    if (position < 0) return -1;
    const device_entry& entry = device_table()[static_cast<size_t>(position)];
    if (!entry.is_open) return -3;
    port = serialPortOf(entry);
    return port ? 0 : -3;
}

}  // namespace tarno

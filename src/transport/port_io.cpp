// The serial layer's I/O: each call finds its open port in the device table
// and passes on to it, outside the table lock; closing takes the port out of
// its entry first.

#include <memory>
#include <mutex>

#include "transport/port_registry.h"
#include "transport/serial_layer.h"

namespace tarno {

int32_t port_read_within(int32_t portNumber, char* buffer, int32_t capacity,
                         std::chrono::milliseconds timeout) {
    std::shared_ptr<SerialPort> port;
    if (const int32_t refused = acquireOpenPort(portNumber, port); refused != 0) return refused;
    const int32_t count = port->readWithin(buffer, capacity, timeout);
    return count < 0 ? -4 : count;
}

int32_t port_write(int32_t portNumber, const char* data, int32_t length) {
    std::shared_ptr<SerialPort> port;
    if (const int32_t refused = acquireOpenPort(portNumber, port); refused != 0) return refused;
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

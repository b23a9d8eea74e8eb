/*
 * Holds the table, its lock and the port counter in one object built on first use, so callers
 * share a single instance.
 */
#include "discovery/device_table.h"

namespace tarno {
namespace {

struct DeviceTableState {
    std::mutex lock;
    std::vector<device_entry> table;
    int32_t nextPortNumber = 0;
};

DeviceTableState& state() {
    static DeviceTableState instance;
    return instance;
}

}  // namespace

std::mutex& device_table_lock() {
    return state().lock;
}
std::vector<device_entry>& device_table() {
    return state().table;
}
int32_t& next_port_number() {
    return state().nextPortNumber;
}

std::vector<device_entry> device_table_snapshot() {
    std::lock_guard<std::mutex> lock(device_table_lock());
    std::vector<device_entry> copy = device_table();
    // Copied handles share ownership of the ports; dropping them keeps a snapshot from prolonging
    // a port's life.
    for (device_entry& entry : copy) entry.os_handle.reset();
    return copy;
}

}  // namespace tarno

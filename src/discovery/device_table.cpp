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

}  // namespace tarno

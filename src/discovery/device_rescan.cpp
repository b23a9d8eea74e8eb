#include "discovery/device_rescan.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "discovery/device_merge.h"
#include "discovery/discovery_passes.h"
#include "discovery/port_claim.h"

namespace tarno {
namespace {

std::atomic<uint64_t> rescans{0};

// Held for a whole rescan; guards scan_list. Taken before the table lock.
std::mutex& rescan_lock() {
    static std::mutex lock;
    return lock;
}

std::vector<device_entry>& scan_list() {
    static std::vector<device_entry> list;
    return list;
}

}  // namespace

void device_rescan() {
    std::lock_guard<std::mutex> rescanning(rescan_lock());
    rescans.fetch_add(1);
    std::vector<device_entry>& list = scan_list();
    list.clear();

    usb_tree_walk(list);
    for (const found_port& port : enumerate_serial_ports())
        claim_port(list, port.instance_id, port.port_name, port.usb_location);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const device_entry& entry) { return entry.kind == DEVICE_USB; }),
               list.end());
    hid_pass(list);

    std::vector<std::shared_ptr<OpenPort>> released;
    {
        std::lock_guard<std::mutex> lock(device_table_lock());
        merge_scan_list(list, device_table(), next_port_number(), released);
    }
    // Ports of erased entries are closed outside the table lock: a close may
    // wait for the port's calls in progress and for its output to drain.
    for (const std::shared_ptr<OpenPort>& port : released) port->close();
    list.clear();
}

uint64_t rescan_count() {
    return rescans.load();
}

}  // namespace tarno

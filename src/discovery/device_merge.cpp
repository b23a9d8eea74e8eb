#include "discovery/device_merge.h"

#include <algorithm>
#include <cstring>

namespace tarno {
namespace {

bool same(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

template <class Range>
bool holds(const Range& entries, const device_entry& wanted) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const device_entry& entry) { return same_device(wanted, entry); });
}

// A port opened by its name stays until discovery lists a device on that
// port, and then only while it is open.
bool keeps_name(const std::vector<device_entry>& scanList, const device_entry& entry) {
    if (!entry.opened_by_name) return false;
    if (entry.is_open) return true;
    return std::none_of(scanList.begin(), scanList.end(), [&](const device_entry& scanned) {
        return same(scanned.port_name, entry.port_name);
    });
}

}  // namespace

bool same_device(const device_entry& a, const device_entry& b) {
    if (a.kind != b.kind) return false;
    if (a.serial[0] != '\0') return same(a.product, b.product) && same(a.serial, b.serial);
    return b.serial[0] == '\0' && same(a.port_name, b.port_name);
}

void merge_scan_list(const std::vector<device_entry>& scanList, std::vector<device_entry>& table,
                     int32_t& nextPortNumber, std::vector<std::shared_ptr<OpenPort>>& released) {
    // Entries that have taken a scanned port name in this merge.
    std::vector<bool> followed(table.size(), false);
    for (const device_entry& scanned : scanList) {
        // Devices appended in this pass are matched too, so a device scanned
        // twice enters the table once.
        const auto known = std::find_if(table.begin(), table.end(), [&](const device_entry& entry) {
            return same_device(scanned, entry);
        });
        if (known != table.end()) {
            // A device known by its serial number may come back on another
            // port (Linux numbers its ports in order of arrival); a closed
            // entry follows it there, to the first port it is seen on.
            const size_t position = static_cast<size_t>(known - table.begin());
            if (position < followed.size() && !followed[position] && !known->is_open) {
                setField(known->port_name, scanned.port_name);
                followed[position] = true;
            }
            continue;
        }
        device_entry entry = scanned;
        entry.os_handle.reset();
        entry.is_open = 0;
        entry.port_number = nextPortNumber++;
        table.push_back(std::move(entry));
    }
    for (auto entry = table.begin(); entry != table.end();) {
        if (holds(scanList, *entry) || keeps_name(scanList, *entry)) {
            ++entry;
            continue;
        }
        if (entry->os_handle) released.push_back(std::move(entry->os_handle));
        entry = table.erase(entry);
    }
}

}  // namespace tarno

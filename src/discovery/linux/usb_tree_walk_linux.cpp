// The USB pass on Linux: the devices under /sys/bus/usb/devices, in tree
// order, hubs left out.

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "discovery/discovery_passes.h"
#include "discovery/linux/sysfs_files.h"
#include "discovery/linux/sysfs_settings.h"
#include "discovery/walk_error.h"

namespace tarno {
namespace {

constexpr const char* kHubClass = "09";

// The numbers of a device name such as 1-1.2 (bus, then the port path);
// none for root hubs (usb1), interfaces (1-1.2:1.0) and anything else.
std::optional<std::vector<unsigned long>> treePosition(const std::string& name) {
    std::vector<unsigned long> numbers;
    size_t position = 0;
    while (true) {
        size_t end = position;
        while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
        if (end == position || end - position > 9) return std::nullopt;
        numbers.push_back(std::stoul(name.substr(position, end - position)));
        if (end == name.size()) break;
        const char separator = name[end];
        if ((numbers.size() == 1) != (separator == '-') || (numbers.size() > 1 && separator != '.')) {
            return std::nullopt;
        }
        position = end + 1;
    }
    if (numbers.size() < 2) return std::nullopt;
    return numbers;
}

void appendDevice(const std::string& folder, std::vector<device_entry>& scanList) {
    const std::optional<std::string> deviceClass = read_attribute(folder + "/bDeviceClass");
    if (deviceClass && *deviceClass == kHubClass) return;
    const std::optional<std::string> vid = usb_id(folder, "idVendor");
    const std::optional<std::string> pid = usb_id(folder, "idProduct");
    if (!vid || !pid) return;
    device_entry entry;
    entry.kind = DEVICE_USB;
    setField(entry.vid, *vid);
    setField(entry.pid, *pid);
    setField(entry.manufacturer, usb_string(folder, "manufacturer"));
    setField(entry.product, usb_string(folder, "product"));
    setField(entry.serial, usb_string(folder, "serial"));
    entry.location = resolved_path(folder);
    scanList.push_back(entry);
}

}  // namespace

void usb_tree_walk(std::vector<device_entry>& scanList) {
    const std::string devices = sysfs_root() + "/bus/usb/devices";
    std::vector<std::string> names;
    int error = 0;
    if (!list_folder(devices, names, error)) {
        // A machine without a USB bus has no such folder; anything else means
        // the enumeration itself failed.
        if (error != ENOENT) report_walk_error(error);
        if (names.empty()) return;
    }

    std::vector<std::pair<std::vector<unsigned long>, std::string>> ordered;
    for (const std::string& name : names) {
        if (std::optional<std::vector<unsigned long>> position = treePosition(name)) {
            ordered.emplace_back(std::move(*position), name);
        }
    }
    std::sort(ordered.begin(), ordered.end());
    for (const auto& device : ordered) appendDevice(devices + "/" + device.second, scanList);
}

}  // namespace tarno

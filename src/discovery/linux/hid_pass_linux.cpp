// The HID pass on Linux: the hidraw nodes, named by their device node path,
// with the IDs and strings of the device behind them.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/descriptor_text.h"
#include "discovery/discovery_passes.h"
#include "discovery/linux/sysfs_files.h"
#include "discovery/linux/sysfs_settings.h"

namespace tarno {
namespace {

constexpr size_t kMaxHidDevices = 64;

// Tries the node with the read and write access a user of the device needs, and closes it at once.
// A node this process may not open that way is left out of the scan.
bool canOpen(const std::string& node) {
    const int fd = ::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// The value of one KEY=value line of a uevent file.
std::string ueventValue(const std::string& uevent, std::string_view key) {
    size_t start = 0;
    while (start < uevent.size()) {
        size_t end = uevent.find('\n', start);
        if (end == std::string::npos) end = uevent.size();
        const std::string_view line = std::string_view(uevent).substr(start, end - start);
        // The "=" must follow the key directly, so a longer key that merely begins with this one
        // does not match. The size test comes first and keeps the index inside the line.
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
            return std::string(line.substr(key.size() + 1));
        }
        start = end + 1;
    }
    return {};
}

// The last 4 hexadecimal digits of one field of HID_ID (bus:vendor:product).
std::string hidIdField(const std::string& hidId, int field) {
    size_t start = 0;
    for (int i = 0; i < field; ++i) {
        start = hidId.find(':', start);
        if (start == std::string::npos) return {};
        ++start;
    }
    // The last field has no colon after it; find then returns npos, the largest size_t, and min
    // turns that into the end of the text.
    const size_t end = std::min(hidId.find(':', start), hidId.size());
    const std::string text = hidId.substr(start, end - start);
    // Checked before the conversion because strtoul would accept leading spaces or a sign and stop
    // quietly at the first bad character.
    if (text.empty() || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return {};
    char id[16];
    // The mask keeps the result at 4 digits, which fits the 5-byte ID fields:
    // "0003:00001234:0000ABCD" gives "1234" for field 1 and "abcd" for field 2.
    std::snprintf(id, sizeof id, "%04lx", std::strtoul(text.c_str(), nullptr, 16) & 0xFFFFul);
    return id;
}

std::string hidString(std::string_view text) {
    // A character takes at least one byte, so with equal limits it is the byte limit that decides
    // the cut.
    return descriptor_text(text, kHidStringBytes, kHidStringBytes);
}

// Adds an entry even when attributes are missing: each failed read becomes an empty string, and
// the matching field stays blank. The node path serves as the port name, which identifies the
// device when it has no serial number.
void appendHid(const std::string& classFolder, const std::string& node, std::vector<device_entry>& scanList) {
    device_entry entry;
    entry.kind = DEVICE_HID;
    setField(entry.port_name, node);

    const std::string hidDevice = resolved_path(classFolder + "/device");
    const std::string uevent = read_attribute(hidDevice + "/uevent").value_or(std::string());
    const std::string hidId = ueventValue(uevent, "HID_ID");
    setField(entry.vid, hidIdField(hidId, 1));
    setField(entry.pid, hidIdField(hidId, 2));

    // A USB HID device gives its USB strings; others their HID name and
    // unique ID.
    const std::string usbDevice = hidDevice.empty() ? std::string() : usb_device_above(hidDevice);
    auto usbString = [&](const char* attribute) {
        return hidString(read_attribute(usbDevice + "/" + attribute).value_or(std::string()));
    };
    if (!usbDevice.empty()) {
        setField(entry.manufacturer, usbString("manufacturer"));
        setField(entry.product, usbString("product"));
        setField(entry.serial, usbString("serial"));
    } else {
        setField(entry.product, hidString(ueventValue(uevent, "HID_NAME")));
        setField(entry.serial, hidString(ueventValue(uevent, "HID_UNIQ")));
    }
    scanList.push_back(entry);
}

}  // namespace

void hid_pass(std::vector<device_entry>& scanList) {
    const std::string hidraws = sysfs_root() + "/class/hidraw";
    std::vector<std::string> names;
    int error = 0;
    // The result is not needed: where the folder cannot be opened, names stays empty and the pass
    // adds nothing.
    list_folder(hidraws, names, error);
    std::sort(names.begin(), names.end(), natural_less);
    // Cut after sorting, so the lowest-numbered nodes are the ones kept. Nodes that later fail to
    // open still count towards the limit.
    if (names.size() > kMaxHidDevices) names.resize(kMaxHidDevices);

    const std::string devices = device_directory();
    for (const std::string& name : names) {
        const std::string node = devices + "/" + name;
        if (canOpen(node)) appendHid(hidraws + "/" + name, node, scanList);
    }
}

}  // namespace tarno

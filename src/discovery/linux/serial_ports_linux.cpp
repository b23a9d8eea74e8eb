// The serial-port pass on Linux: the ttys of /sys/class/tty that have
// hardware behind them, each with the USB device it belongs to.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "discovery/descriptor_text.h"
#include "discovery/discovery_passes.h"
#include "discovery/linux/sysfs_files.h"
#include "discovery/linux/sysfs_settings.h"

namespace tarno {
namespace {

// A serial driver registers ports it has no hardware for; their type is 0.
bool isPhantomPort(const std::string& ttyFolder) {
    const std::optional<std::string> type = read_attribute(ttyFolder + "/type");
    return type && *type == "0";
}

// The instance ID, in the form the port claim reads, of the USB device that
// holds this tty; empty when the tty is not behind one.
std::string instanceIdOf(const std::string& ttyFolder) {
    const std::string usbDevice = usb_device_above(ttyFolder + "/device");
    if (usbDevice.empty()) return {};
    const std::optional<std::string> vid = usb_id(usbDevice, "idVendor");
    const std::optional<std::string> pid = usb_id(usbDevice, "idProduct");
    if (!vid || !pid) return {};
    const std::optional<std::string> serial = read_attribute(usbDevice + "/serial");
    std::string id = "USB\\VID_" + *vid + "&PID_" + *pid + "\\";
    // Upper-case IDs, as the system writes them; the claim lower-cases them.
    for (size_t i = 0; i < id.size(); ++i) {
        if (id[i] >= 'a' && id[i] <= 'f') id[i] = static_cast<char>(id[i] - 'a' + 'A');
    }
    if (serial) id += descriptor_text(*serial, kDescriptorCharacters, kTextCapacity - 1);
    return id;
}

}  // namespace

std::vector<found_port> enumerate_serial_ports() {
    const std::string ttys = sysfs_root() + "/class/tty";
    std::vector<std::string> names;
    int error = 0;
    list_folder(ttys, names, error);
    std::sort(names.begin(), names.end(), natural_less);

    std::vector<found_port> ports;
    const std::string devices = device_directory();
    for (const std::string& name : names) {
        const std::string folder = ttys + "/" + name;
        if (!path_exists(folder + "/device") || isPhantomPort(folder)) continue;
        ports.push_back({instanceIdOf(folder), devices + "/" + name});
    }
    return ports;
}

}  // namespace tarno

// The serial-port pass on Linux: the ttys of /sys/class/tty that have
// hardware behind them, each with the sysfs folder of the USB device it
// belongs to.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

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
        // The USB device is known from sysfs itself: its folder is the
        // location its USB entry carries, whatever its serial number says.
        found_port port;
        port.port_name = devices + "/" + name;
        port.usb_location = usb_device_above(folder + "/device");
        ports.push_back(std::move(port));
    }
    return ports;
}

}  // namespace tarno

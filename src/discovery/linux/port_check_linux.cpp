// Checking on Linux that a port name from the device table still leads to the
// device recorded with it: ttys are numbered in order of arrival, so after a
// replug the same name can belong to another device.

#include <string>

#include "discovery/discovery_passes.h"
#include "discovery/linux/sysfs_files.h"
#include "discovery/linux/sysfs_settings.h"

namespace tarno {

bool port_still_belongs_to(const device_entry& entry) {
    std::string named;
    if (entry.opened_by_name) return serial_port_by_name(entry.port_name, named);
    const std::string devices = device_directory() + "/";
    const std::string portName = entry.port_name;
    if (portName.size() <= devices.size() || portName.compare(0, devices.size(), devices) != 0) return false;
    const std::string ttyName = portName.substr(devices.size());
    if (ttyName.find('/') != std::string::npos) return false;
    const std::string ttyFolder = sysfs_root() + "/class/tty/" + ttyName;
    if (!path_exists(ttyFolder + "/device") || !path_exists(portName)) return false;
    // Without a serial number the port name is the device's identity.
    if (entry.serial[0] == '\0') return true;
    const std::string usbDevice = usb_device_above(ttyFolder + "/device");
    return !usbDevice.empty() && usb_string(usbDevice, "serial") == entry.serial &&
           usb_string(usbDevice, "product") == entry.product;
}

}  // namespace tarno

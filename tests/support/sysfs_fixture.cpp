/*
 * Builds a small imitation of the kernel's device tree on disk and points discovery at it. Real
 * folders and attribute files go under sys/devices, and the bus and class folders hold only
 * symbolic links into that tree. Each add method derives its folder from the USB name through
 * deviceFolder, so a device's ttys and HID nodes end up nested below it. Removal relies on that
 * nesting: it finds links by the path they point to, then deletes the whole subtree.
 */
#include "support/sysfs_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "discovery/linux/sysfs_settings.h"

namespace fs = std::filesystem;

namespace tarno::test {
namespace {

const char* const kUsbBus = "/bus/usb/devices";

}  // namespace

SysfsFixture::SysfsFixture() {
    std::string pattern = (fs::temp_directory_path() / "sysfs-fixture-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    base_ = pattern;
    sys_ = base_ + "/sys";
    devices_ = base_ + "/dev";
    for (const char* folder : {"/bus/usb/devices", "/class/tty", "/class/hidraw", "/devices"}) {
        fs::create_directories(sys_ + folder);
    }
    fs::create_directories(devices_);
    // The root hub, its interface and a virtual console are always there.
    const std::string rootHub = sys_ + "/devices/pci0000:00/usb1";
    fs::create_directories(rootHub + "/1-0:1.0");
    writeFile(rootHub + "/idVendor", "1d6b");
    writeFile(rootHub + "/idProduct", "0002");
    writeFile(rootHub + "/busnum", "1");
    writeFile(rootHub + "/bDeviceClass", "09");
    writeFile(rootHub + "/product", "xHCI Host Controller");
    link(rootHub, sys_ + kUsbBus + "/usb1");
    link(rootHub + "/1-0:1.0", sys_ + kUsbBus + "/1-0:1.0");
    addVirtualTty("tty0");
    // Discovery is pointed here only once the basic tree is complete.
    set_sysfs_root(sys_);
    set_device_directory(devices_);
}

SysfsFixture::~SysfsFixture() {
    set_sysfs_root("");
    set_device_directory("");
    // The error_code overload reports failure without throwing, since an exception leaving a
    // destructor would end the process.
    std::error_code ignored;
    fs::remove_all(base_, ignored);
}

std::string SysfsFixture::deviceFolder(const std::string& usbName) const {
    // 1-1.2.3 lives in usb1/1-1/1-1.2/1-1.2.3.
    const size_t dash = usbName.find('-');
    std::string folder = sys_ + "/devices/pci0000:00/usb" + usbName.substr(0, dash);
    // Each pass adds the name up to the next dot, and the last pass adds the full name. For "1-1"
    // there is no dot, so the only pass adds "/1-1" and stops. The name must contain a dash, which
    // ends the bus number.
    for (size_t dot = usbName.find('.', dash);; dot = usbName.find('.', dot + 1)) {
        folder += "/" + usbName.substr(0, dot);
        if (dot == std::string::npos) break;
    }
    return folder;
}

// The target is stored as given, and removeUsbDevice later compares that text with device folders,
// so pass full paths built from sys_. Throws if something already exists at the link's place, so
// adding the same name twice fails.
void SysfsFixture::link(const std::string& target, const std::string& at) const {
    fs::create_directories(fs::path(at).parent_path());
    fs::create_symlink(target, at);
}

// Replaces any earlier content and ends the text with a newline, so an empty text still gives a
// one-byte file.
void SysfsFixture::writeFile(const std::string& path, const std::string& text) const {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text << "\n";
}

// Parent folders are created as needed, so a device can be added before the hub it hangs on. The
// bus number is the part before the dash: "1-1.2" gives "1".
void SysfsFixture::addUsbDevice(const std::string& name, const UsbDevice& device) {
    const std::string folder = deviceFolder(name);
    fs::create_directories(folder + "/" + name + ":1.0");
    writeFile(folder + "/idVendor", device.vid);
    writeFile(folder + "/idProduct", device.pid);
    writeFile(folder + "/busnum", name.substr(0, name.find('-')));
    writeFile(folder + "/bDeviceClass", device.deviceClass);
    if (device.manufacturer) writeFile(folder + "/manufacturer", *device.manufacturer);
    if (device.product) writeFile(folder + "/product", *device.product);
    if (device.serial) writeFile(folder + "/serial", *device.serial);
    link(folder, sys_ + kUsbBus + "/" + name);
    link(folder + "/" + name + ":1.0", sys_ + kUsbBus + "/" + name + ":1.0");
}

void SysfsFixture::addHub(const std::string& name) {
    UsbDevice hub;
    hub.vid = "05e3";
    hub.pid = "0610";
    hub.deviceClass = "09";
    hub.product = "USB2.0 Hub";
    addUsbDevice(name, hub);
}

std::string SysfsFixture::addTty(const std::string& folder, const std::string& ttyName,
                                 const std::string& node, const std::string& deviceLink) {
    const std::string ttyFolder = folder + "/tty/" + ttyName;
    fs::create_directories(ttyFolder);
    writeFile(ttyFolder + "/dev", "188:0");
    // Without this link the tty has no device behind it, which is how addVirtualTty makes its
    // consoles.
    if (!deviceLink.empty()) link(deviceLink, ttyFolder + "/device");
    link(ttyFolder, sys_ + "/class/tty/" + ttyName);
    if (!node.empty()) {
        // Creating a link fails on an existing path, so an old node of this name goes first. Only
        // the link is removed, not the node it points to.
        fs::remove(portName(ttyName));
        link(node, portName(ttyName));
    }
    // The name is returned even when node is empty and nothing exists there.
    return portName(ttyName);
}

std::string SysfsFixture::addUsbTty(const std::string& usbName, const std::string& ttyName,
                                    const std::string& node, int interfaceNumber) {
    // A USB serial converter's port device sits under the interface.
    const std::string interface =
        deviceFolder(usbName) + "/" + usbName + ":1." + std::to_string(interfaceNumber);
    const std::string port = interface + "/" + ttyName;
    fs::create_directories(port);
    // The port folder serves twice: as the parent of tty/ and as the target of the tty's device
    // link. Tty "ttyUSB0" on "1-1" ends up in 1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0.
    return addTty(port, ttyName, node, port);
}

std::string SysfsFixture::addBuiltInTty(const std::string& ttyName, int type, const std::string& node) {
    const std::string port = sys_ + "/devices/platform/serial8250/" + ttyName;
    fs::create_directories(port);
    const std::string result = addTty(port, ttyName, node, port);
    writeFile(port + "/tty/" + ttyName + "/type", std::to_string(type));
    return result;
}

void SysfsFixture::addVirtualTty(const std::string& ttyName) {
    addTty(sys_ + "/devices/virtual", ttyName, "", "");
}

std::string SysfsFixture::addHidraw(const std::string& name, const std::string& usbName,
                                    const std::string& hidId, const std::string& hidName,
                                    const std::string& hidUniq, bool withNode) {
    const std::string parent = usbName.empty() ? sys_ + "/devices/virtual/misc/uhid"
                                               : deviceFolder(usbName) + "/" + usbName + ":1.0";
    // The suffix is fixed, so two nodes with the same parent and hidId share one HID device
    // folder, and the later call's uevent replaces the earlier one.
    const std::string hidDevice = parent + "/" + hidId + ".0001";
    writeFile(hidDevice + "/uevent", "DRIVER=hid-generic\nHID_ID=" + hidId + "\nHID_NAME=" + hidName +
                                         "\nHID_UNIQ=" + hidUniq + "\nMODALIAS=hid:b0003");
    const std::string hidrawFolder = hidDevice + "/hidraw/" + name;
    fs::create_directories(hidrawFolder);
    link(hidDevice, hidrawFolder + "/device");
    link(hidrawFolder, sys_ + "/class/hidraw/" + name);
    // Unlike a tty's node, this is a plain file and not a link to a real device.
    if (withNode) writeFile(portName(name), "");
    return portName(name);
}

// The USB bus folder must still be there: after removeUsbBus or breakUsbBus, listing it throws.
void SysfsFixture::removeUsbDevice(const std::string& name) {
    const std::string folder = deviceFolder(name);
    for (const char* classFolder : {"/class/tty", "/class/hidraw"}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(sys_ + classFolder)) {
            const std::string target = fs::read_symlink(entry.path()).string();
            // The trailing slash keeps removal of "1-1" from also taking whatever sits on "1-10".
            if (target.compare(0, folder.size() + 1, folder + "/") != 0) continue;
            // The device node goes with it, as udev removes it.
            fs::remove(portName(entry.path().filename().string()));
            fs::remove(entry.path());
        }
    }
    std::vector<fs::path> busLinks;
    for (const fs::directory_entry& entry : fs::directory_iterator(sys_ + kUsbBus)) {
        const std::string linkName = entry.path().filename().string();
        // Removing "1-1" matches "1-1", "1-1.2", "1-1.2:1.0" and "1-1:1.0", but not "1-10".
        if (linkName == name || linkName.compare(0, name.size() + 1, name + ".") == 0 ||
            linkName.compare(0, name.size() + 1, name + ":") == 0) {
            busLinks.push_back(entry.path());
        }
    }
    for (const fs::path& busLink : busLinks) fs::remove(busLink);
    fs::remove_all(folder);
}

void SysfsFixture::breakUsbBus() {
    // The folder must go first, as a plain file cannot be written over it.
    removeUsbBus();
    writeFile(sys_ + kUsbBus, "");
}

void SysfsFixture::removeUsbBus() {
    // Only links are deleted, so the devices tree and the class entries stay. A later addUsbDevice
    // brings the folder back, because link creates missing parents.
    fs::remove_all(sys_ + kUsbBus);
}

}  // namespace tarno::test

#pragma once

// A sysfs tree and a device-node folder built in a temporary folder, with
// discovery pointed at them while the fixture lives. USB devices appear
// under /sys/bus/usb/devices, serial ports under /sys/class/tty and HID nodes
// under /sys/class/hidraw, linked into a devices/ tree as the kernel does;
// each device node is a symbolic link to a real node (a pseudo-terminal
// slave, say).

#include <optional>
#include <string>

namespace tarno::test {

class SysfsFixture {
public:
    struct UsbDevice {
        std::string vid = "abcd";
        std::string pid = "ef12";
        std::string deviceClass = "00";
        // A missing string has no attribute file at all.
        std::optional<std::string> manufacturer;
        std::optional<std::string> product;
        std::optional<std::string> serial;
    };

    SysfsFixture();
    ~SysfsFixture();
    SysfsFixture(const SysfsFixture&) = delete;
    SysfsFixture& operator=(const SysfsFixture&) = delete;

    // A device such as "1-1.2" (bus 1, port 1, then port 2 of the hub there).
    void addUsbDevice(const std::string& name, const UsbDevice& device);
    void addHub(const std::string& name);
    // A tty on one interface of a USB device; returns its port name.
    std::string addUsbTty(const std::string& usbName, const std::string& ttyName, const std::string& node,
                          int interfaceNumber = 0);
    // A tty of a built-in serial port whose type file reads type.
    std::string addBuiltInTty(const std::string& ttyName, int type, const std::string& node);
    // A tty without a device behind it, like a virtual console.
    void addVirtualTty(const std::string& ttyName);
    // A hidraw node, on a USB device or (usbName empty) on none, with the
    // uevent fields of its HID device. Without a node it cannot be opened.
    std::string addHidraw(const std::string& name, const std::string& usbName, const std::string& hidId,
                          const std::string& hidName, const std::string& hidUniq, bool withNode = true);

    // Unplugs a USB device and everything on it, device nodes included.
    void removeUsbDevice(const std::string& name);
    // Makes /sys/bus/usb/devices unreadable as a folder.
    void breakUsbBus();
    // Takes /sys/bus/usb/devices away, as on a machine without USB.
    void removeUsbBus();

    std::string portName(const std::string& ttyName) const { return devices_ + "/" + ttyName; }
    const std::string& sysRoot() const { return sys_; }

private:
    std::string deviceFolder(const std::string& usbName) const;
    void link(const std::string& target, const std::string& at) const;
    void writeFile(const std::string& path, const std::string& text) const;
    std::string addTty(const std::string& folder, const std::string& ttyName, const std::string& node,
                       const std::string& deviceLink);

    std::string base_;
    std::string sys_;
    std::string devices_;
};

}  // namespace tarno::test

#pragma once

// What each platform's discovery supplies to the rescan.

#include <string>
#include <vector>

#include "discovery/device_table.h"

namespace tarno {

// One present serial port: its port name, and the USB device behind it named
// either by the location its USB entry carries or, where the platform knows
// no location, by its instance ID (in the form USB\VID_xxxx&PID_yyyy\serial).
// Both are empty when no USB device is behind the port.
struct found_port {
    std::string instance_id;
    std::string port_name;
    std::string usb_location;
};

// Appends one DEVICE_USB entry per connected USB device that is not a hub, in
// tree order, each with its location where the platform has one.
void usb_tree_walk(std::vector<device_entry>& scanList);
// The present serial ports, in enumeration order.
std::vector<found_port> enumerate_serial_ports();
// Appends one DEVICE_HID entry per HID device that can be opened.
void hid_pass(std::vector<device_entry>& scanList);

// Whether the port a DEVICE_COM entry names still belongs to the device the
// entry records, checked without a rescan. Where the system names ports in
// order of arrival (Linux ttys), a name can pass to another device after a
// replug: the port must be present and, for an entry with a serial number,
// sit on a USB device with that serial number and product. Where a port name
// stays with its device (Windows COM ports), always true.
// An entry opened by its name still belongs to its port while the port exists.
bool port_still_belongs_to(const device_entry& entry);

// Whether text is in the platform's port form (COMn or \\.\COMn on
// Windows, a /dev/tty* path or a /dev/pts/N slave on Linux) and names a serial port
// that exists; portName gets the name the table stores it under.
bool serial_port_by_name(const std::string& text, std::string& portName);

}  // namespace tarno

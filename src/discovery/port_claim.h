#pragma once

// Tying a serial port to the USB device behind it.

#include <string_view>
#include <vector>

#include "discovery/device_table.h"

namespace tarno {

// The position in scanList of the USB entry that the instance ID names, or
// -1: the first entry not yet claimed by a port whose vid and pid equal the
// ID's and whose serial is empty or equals the ID's serial text in any
// letter case (Windows upper-cases the serial in instance IDs).
int usb_entry_of(const std::vector<device_entry>& scanList, std::string_view instanceId);

// The position in scanList of the USB entry not yet claimed by a port whose
// location equals location, or -1.
int usb_entry_at(const std::vector<device_entry>& scanList, std::string_view location);

// The port claims its USB entry (which becomes DEVICE_COM and takes the port
// name), or is appended as a bare DEVICE_COM entry. The entry is the one at
// usbLocation when that is given, else the one the instance ID names. An
// empty port name adds nothing.
void claim_port(std::vector<device_entry>& scanList, std::string_view instanceId, std::string_view portName,
                std::string_view usbLocation = {});

}  // namespace tarno

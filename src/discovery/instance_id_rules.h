#pragma once

// Rules over the device instance IDs and friendly names that the Windows
// setup functions report for serial ports.

#include <string>
#include <string_view>

namespace tarno {

// Test A: the ID carries the device's own serial number (USB\VID_1234&PID_5678\A1B2C3
// does; a composite function's ID, or any ID under FTDIBUS, does not).
bool carries_own_serial(std::string_view instanceId);

// Test B: both IDs name the same vendor and product ID, in any letter case.
bool same_vendor_and_product(std::string_view firstId, std::string_view secondId);

// Rule C: the port name in a friendly name such as "USB Serial Port (COM3)",
// or empty.
std::string port_name_from_friendly_name(std::string_view friendlyName);

}  // namespace tarno

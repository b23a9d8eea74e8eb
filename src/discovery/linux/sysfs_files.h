#pragma once

// Reading the sysfs tree.

#include <optional>
#include <string>
#include <vector>

namespace tarno {

// The attribute file's text without its line end; none when it cannot be read.
std::optional<std::string> read_attribute(const std::string& path);

// The names in a folder (without "." and ".."); false with the errno value in
// error when the folder cannot be listed.
bool list_folder(const std::string& path, std::vector<std::string>& names, int& error);

bool path_exists(const std::string& path);

// The canonical path, or empty when it does not resolve.
std::string resolved_path(const std::string& path);

// Compares names with their digit runs taken as numbers: ttyUSB2 < ttyUSB10.
bool natural_less(const std::string& a, const std::string& b);

// A USB ID attribute (idVendor, idProduct) as 4 lower-case hexadecimal digits;
// none when it is missing or not a 16-bit hexadecimal number.
std::optional<std::string> usb_id(const std::string& deviceFolder, const char* attribute);

// A USB device's string attribute (manufacturer, product, serial) as the
// device list keeps it; empty when it is missing.
std::string usb_string(const std::string& deviceFolder, const char* attribute);

// Walking up from a sysfs folder, the first folder that holds a USB device
// (idVendor and busnum), staying inside the sysfs root; empty when none.
std::string usb_device_above(const std::string& folder);

}  // namespace tarno

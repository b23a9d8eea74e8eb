#pragma once

// Where discovery looks on Linux. Internal, for tests: the production values
// are the real /sys and /dev.

#include <string>

namespace tarno {

std::string sysfs_root();
std::string device_directory();

// Internal: point discovery at another tree; an empty text restores the
// default.
void set_sysfs_root(const std::string& root);
void set_device_directory(const std::string& directory);

}  // namespace tarno

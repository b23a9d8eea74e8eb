// Serial ports opened by their COM name on Windows.

#include <windows.h>

#include <string>

#include "discovery/discovery_passes.h"

namespace tarno {

bool serial_port_by_name(const std::string& text, std::string& portName) {
    std::string name = text.rfind("\\\\.\\", 0) == 0 ? text.substr(4) : text;
    if (name.size() < 4 || name.size() > 6) return false;
    for (size_t position = 0; position < 3; ++position) {
        const char upper = static_cast<char>(name[position] & ~0x20);
        if (upper != "COM"[position]) return false;
        name[position] = upper;
    }
    if (name[3] < '1' || name[3] > '9') return false;
    for (size_t position = 4; position < name.size(); ++position) {
        if (name[position] < '0' || name[position] > '9') return false;
    }
    // The port exists when the system has a device behind the name.
    char target[512];
    if (::QueryDosDeviceA(name.c_str(), target, sizeof(target)) == 0) return false;
    portName = name;
    return true;
}

}  // namespace tarno

// Serial ports opened by their COM name on Windows.

#include <windows.h>

#include <string>

#include "discovery/discovery_passes.h"

namespace tarno {
namespace {

// The system has a device behind the name: a DOS device name, or (where that
// list lacks it, as under Wine) a device that answers an open without access
// rights, or refuses it because another program holds it.
bool portExists(const std::string& name) {
    char target[512];
    if (::QueryDosDeviceA(name.c_str(), target, sizeof(target)) != 0) return true;
    const std::string device = "\\\\.\\" + name;
    HANDLE probe =
        ::CreateFileA(device.c_str(), 0, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        ::CloseHandle(probe);
        return true;
    }
    const DWORD error = ::GetLastError();
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

}  // namespace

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
    if (!portExists(name)) return false;
    portName = name;
    return true;
}

}  // namespace tarno

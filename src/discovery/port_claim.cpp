#include "discovery/port_claim.h"

#include <string>

#include "discovery/text_rules.h"

namespace tarno {
namespace {

struct usb_identity {
    std::string vid;
    std::string pid;
    std::string serial;
};

// The IDs and serial text an instance ID names; false when it names none.
bool identity_of(std::string_view id, usb_identity& identity) {
    const bool lower = contains(id, "pid") && contains(id, "vid");
    if (!lower && !(contains(id, "PID") && contains(id, "VID"))) return false;
    const size_t vidMarker = id.find(lower ? "vid_" : "VID_");
    const size_t pidMarker = id.find(lower ? "pid_" : "PID_");
    if (vidMarker == std::string_view::npos || pidMarker == std::string_view::npos) return false;
    identity.vid = std::string(id.substr(vidMarker + 4, 4));
    identity.pid = std::string(id.substr(pidMarker + 4, 4));
    if (!lower) {
        identity.vid = asciiLower(identity.vid);
        identity.pid = asciiLower(identity.pid);
    }
    const size_t slash = id.find('\\', pidMarker);
    identity.serial = slash == std::string_view::npos ? std::string() : asciiLower(id.substr(slash + 1));
    return true;
}

}  // namespace

int usb_entry_of(const std::vector<device_entry>& scanList, std::string_view instanceId) {
    usb_identity identity;
    if (!identity_of(instanceId, identity)) return -1;
    for (size_t position = 0; position < scanList.size(); ++position) {
        const device_entry& entry = scanList[position];
        if (entry.kind == DEVICE_COM) continue;
        if (identity.vid != entry.vid || identity.pid != entry.pid) continue;
        // Windows keeps instance IDs in upper case, whatever case the
        // device's serial string has.
        if (entry.serial[0] == '\0' || identity.serial == asciiLower(entry.serial)) {
            return static_cast<int>(position);
        }
    }
    return -1;
}

int usb_entry_at(const std::vector<device_entry>& scanList, std::string_view location) {
    // Entries without a location must not match a port that has none.
    if (location.empty()) return -1;
    for (size_t position = 0; position < scanList.size(); ++position) {
        const device_entry& entry = scanList[position];
        if (entry.kind != DEVICE_COM && entry.location == location) return static_cast<int>(position);
    }
    return -1;
}

void claim_port(std::vector<device_entry>& scanList, std::string_view instanceId, std::string_view portName,
                std::string_view usbLocation) {
    if (portName.empty()) return;
    const int position =
        usbLocation.empty() ? usb_entry_of(scanList, instanceId) : usb_entry_at(scanList, usbLocation);
    if (position < 0) {
        scanList.emplace_back();
        scanList.back().kind = DEVICE_COM;
        setField(scanList.back().port_name, portName);
        return;
    }
    device_entry& entry = scanList[static_cast<size_t>(position)];
    entry.kind = DEVICE_COM;
    setField(entry.port_name, portName);
}

}  // namespace tarno

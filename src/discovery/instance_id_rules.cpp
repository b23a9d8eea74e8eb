/*
 * Decides by text alone what a Windows instance ID or friendly name says about a port, with no
 * system call and no stored state. The two ID tests lower-case their input first, so their markers
 * must be written in lower case; the friendly-name rule matches "COM" exactly as written.
 */
#include "discovery/instance_id_rules.h"

#include "discovery/text_rules.h"

namespace tarno {
namespace {

constexpr size_t kMaxPortName = 6;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The 4 characters after the first marker, or false when it is missing.
bool idAfter(std::string_view lowerId, std::string_view marker, std::string_view& id) {
    const size_t position = lowerId.find(marker);
    if (position == std::string_view::npos) return false;
    // An ID that ends early yields fewer than 4 characters, not an exception, because the start is
    // at most the text's length.
    id = lowerId.substr(position + marker.size(), 4);
    return true;
}

}  // namespace

bool carries_own_serial(std::string_view instanceId) {
    const std::string id = asciiLower(instanceId);
    if (!contains(id, "pid") || !contains(id, "vid") || contains(id, "ftdibus\\vid")) return false;
    const size_t pid = id.find("pid_");
    if (pid == std::string::npos) return false;
    const size_t start = id.find('\\', pid);
    if (start == std::string::npos) return false;
    const size_t end = id.find('\\', start + 1);
    const std::string_view serial = std::string_view(id).substr(
        start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    // Windows puts "&" into the instance parts it makes up itself, so "a1b2c3" passes as a serial
    // number and "6&2f1c&0&1" does not.
    return !contains(serial, "&");
}

bool same_vendor_and_product(std::string_view firstId, std::string_view secondId) {
    const std::string first = asciiLower(firstId);
    const std::string second = asciiLower(secondId);
    for (const std::string* id : {&first, &second}) {
        if (!contains(*id, "pid") || !contains(*id, "vid")) return false;
    }
    for (std::string_view marker : {"vid_", "pid_"}) {
        std::string_view a;
        std::string_view b;
        if (!idAfter(first, marker, a) || !idAfter(second, marker, b) || a != b) return false;
    }
    return true;
}

std::string port_name_from_friendly_name(std::string_view friendlyName) {
    if (!contains(friendlyName, "COM") || contains(friendlyName, "COM-")) return {};
    const size_t open = friendlyName.find("(COM");
    if (open == std::string_view::npos) return {};
    const std::string_view rest = friendlyName.substr(open + 1);
    // "COM", the character after it, then up to two more digits.
    size_t length = rest.size() < 4 ? rest.size() : 4;
    while (length < kMaxPortName && length < rest.size() && isDigit(rest[length])) ++length;
    // For "Port (COM12)" the length starts at 4 ("COM1"), takes the "2" and stops at the bracket,
    // giving "COM12".
    return std::string(rest.substr(0, length));
}

}  // namespace tarno

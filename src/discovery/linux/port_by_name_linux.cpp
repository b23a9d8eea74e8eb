// Serial ports opened by their device node path on Linux.

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "discovery/discovery_passes.h"

namespace tarno {
namespace {

constexpr std::string_view kTtyForm = "/dev/tty";
// Pseudo-terminal slaves only: /dev/pts/ptmx would make a new master.
constexpr std::string_view kPtsForm = "/dev/pts/";

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() > prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool inPortForm(std::string_view text) {
    if (startsWith(text, kPtsForm))
        return text.find_first_not_of("0123456789", kPtsForm.size()) == std::string_view::npos;
    return startsWith(text, kTtyForm) && text.find("/..", kTtyForm.size() - 1) == std::string_view::npos;
}

}  // namespace

bool serial_port_by_name(const std::string& text, std::string& portName) {
    const bool inForm = inPortForm(text);
    struct stat node {};
    if (!inForm || ::stat(text.c_str(), &node) != 0 || !S_ISCHR(node.st_mode)) return false;
    portName = text;
    return true;
}

}  // namespace tarno

// Serial ports opened by their device node path on Linux.

#include <sys/stat.h>

#include <string>

#include "discovery/discovery_passes.h"

namespace tarno {

bool serial_port_by_name(const std::string& text, std::string& portName) {
    static const char* const kForms[] = {"/dev/tty", "/dev/pts/"};
    bool inForm = false;
    for (const char* form : kForms) {
        const std::string prefix = form;
        if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0 &&
            text.find("/..", prefix.size() - 1) == std::string::npos)
            inForm = true;
    }
    struct stat node {};
    if (!inForm || ::stat(text.c_str(), &node) != 0 || !S_ISCHR(node.st_mode)) return false;
    portName = text;
    return true;
}

}  // namespace tarno

// On Windows a COM port name stays with its device, so a table entry's port
// name needs no check before it is opened: only a lookup that finds nothing
// rescans. A port opened by its name belongs to its entry while it exists.

#include <string>

#include "discovery/discovery_passes.h"

namespace tarno {

bool port_still_belongs_to(const device_entry& entry) {
    std::string named;
    return !entry.opened_by_name || serial_port_by_name(entry.port_name, named);
}

}  // namespace tarno

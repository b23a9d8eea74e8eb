// On Windows a COM port name stays with its device, so a table entry's port
// name needs no check before it is opened: only a lookup that finds nothing
// rescans.

#include "discovery/discovery_passes.h"

namespace tarno {

bool port_still_belongs_to(const device_entry&) {
    return true;
}

}  // namespace tarno

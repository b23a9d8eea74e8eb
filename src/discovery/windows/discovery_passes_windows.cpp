// Discovery on Windows: not yet supported. The passes find nothing, so a
// rescan lists no instrument.

#include "discovery/discovery_passes.h"

namespace tarno {

void usb_tree_walk(std::vector<device_entry>&) {}

std::vector<found_port> enumerate_serial_ports() {
    return {};
}

void hid_pass(std::vector<device_entry>&) {}

}  // namespace tarno

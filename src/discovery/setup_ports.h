#pragma once

// The serial-port pass over what the Windows setup functions report for the
// Ports class, independent of the calls that read it.

#include <optional>
#include <string>
#include <vector>

#include "discovery/discovery_passes.h"

namespace tarno {

// One device of the Ports class, its texts in the ANSI code page. A text the
// system did not give is absent.
struct setup_port {
    std::string instance_id;
    std::optional<std::string> parent_id;
    std::optional<std::string> friendly_name;
};

// Whether the pass needs the parent's instance ID: test A fails for the ID.
bool needs_parent(const std::string& instanceId);

// The ports in enumeration order. An ID without its own serial number (test
// A) gives way to its parent's when the parent names the same vendor and
// product (test B); the port name comes from the friendly name (rule C), and
// a device without one is left out.
std::vector<found_port> ports_from_setup(const std::vector<setup_port>& devices);

}  // namespace tarno

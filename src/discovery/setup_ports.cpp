/*
 * Chooses the instance ID and port name to report for each device of the Ports class. The code
 * that reads the devices also calls needs_parent, to fetch a parent ID just where this choice can
 * use it.
 */
#include "discovery/setup_ports.h"

#include "discovery/instance_id_rules.h"

namespace tarno {

bool needs_parent(const std::string& instanceId) {
    return !carries_own_serial(instanceId);
}

std::vector<found_port> ports_from_setup(const std::vector<setup_port>& devices) {
    std::vector<found_port> ports;
    for (const setup_port& device : devices) {
        found_port port;
        port.instance_id = device.instance_id;
        if (needs_parent(device.instance_id) && device.parent_id &&
            same_vendor_and_product(*device.parent_id, device.instance_id))
            port.instance_id = *device.parent_id;
        if (device.friendly_name) port.port_name = port_name_from_friendly_name(*device.friendly_name);
        // An absent friendly name leaves port_name empty too, so both cases drop the device here.
        if (!port.port_name.empty()) ports.push_back(std::move(port));
    }
    return ports;
}

}  // namespace tarno

#pragma once

// Device identity and the merge of one rescan's findings into the table.

#include <cstdint>
#include <memory>
#include <vector>

#include "discovery/device_table.h"

namespace tarno {

// a and b are the same device: with a serial number, the same product,
// serial and kind; without one, no serial on either side, the same port name
// and kind.
bool same_device(const device_entry& a, const device_entry& b);

// Appends the scanned devices the table does not hold (closed, with a new
// port number each) and erases the table's entries no longer scanned, except
// those opened by their name: such an entry stays while it is open, and while
// it is closed until a scanned device has its port name. A known
// device keeps its entry and port number; when that entry is closed it takes
// the port name scanned now. The ports of erased open entries are moved into
// released for closing.
void merge_scan_list(const std::vector<device_entry>& scanList, std::vector<device_entry>& table,
                     int32_t& nextPortNumber, std::vector<std::shared_ptr<OpenPort>>& released);

}  // namespace tarno

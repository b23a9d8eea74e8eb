#pragma once

// The USB tree walk over the hub queries, independent of the system calls
// that answer them (on Windows the hub driver's I/O controls).

#include <cstdint>
#include <string>
#include <vector>

#include "discovery/device_table.h"

namespace tarno {

// What a hub port reports about its connection.
struct usb_connection {
    bool is_hub = false;
    bool connected = false;  // a device is there and enumerated
    uint16_t vendor = 0;
    uint16_t product = 0;
    uint8_t manufacturer_index = 0;
    uint8_t product_index = 0;
    uint8_t serial_index = 0;
};

// The hubs as the walk queries them, each by its name.
class UsbHubs {
public:
    virtual ~UsbHubs() = default;
    // The number of ports of the hub; false when it cannot be opened or read.
    virtual bool port_count(const std::string& hub, int& ports) = 0;
    // False when neither form of the connection query answers.
    virtual bool connection(const std::string& hub, int port, usb_connection& connection) = 0;
    // The name of the hub on that port; false (or empty) when unreadable.
    virtual bool downstream_hub(const std::string& hub, int port, std::string& name) = 0;
    // A string descriptor exactly as received (bLength bytes and what
    // follows); false when the request failed.
    virtual bool string_descriptor(const std::string& hub, int port, uint8_t index, uint16_t language,
                                   std::vector<uint8_t>& descriptor) = 0;
    // UTF-16 text in the platform's narrow code page.
    virtual std::string narrow(const std::u16string& text) = 0;
};

inline constexpr uint16_t kUsEnglish = 0x0409;

// The characters of a string descriptor: empty unless it is a whole string
// descriptor (type 3, even bLength of at least 2, exactly bLength bytes).
bool string_characters(const std::vector<uint8_t>& descriptor, std::u16string& characters);

// Appends one DEVICE_USB entry per connected device that is not a hub, below
// each root hub in turn, depth first in port order.
void walk_usb_hubs(UsbHubs& hubs, const std::vector<std::string>& rootHubs,
                   std::vector<device_entry>& scanList);

}  // namespace tarno

/*
 * Walks the USB tree from the root hubs down and adds an entry for each connected device, asking
 * its questions through UsbHubs. walkHub recurses into hubs and hands other devices to
 * appendDevice, which reads their IDs and then their texts. string_characters checks every
 * descriptor before its contents are used. A failed query costs just the port, hub or text
 * concerned, and the walk goes on.
 */
#include "discovery/usb_hub_walk.h"

#include <cstdio>

namespace tarno {
namespace {

// A USB string descriptor: bLength, bDescriptorType, then UTF-16 units.
constexpr uint8_t kStringDescriptorType = 3;

struct fetched_string {
    uint8_t index;
    std::u16string characters;
};

// Commas and ampersands become spaces, one byte for one, so the length stays the same.
std::string listText(std::string text) {
    for (char& c : text) {
        if (c == ',' || c == '&') c = ' ';
    }
    return text;
}

void appendDevice(UsbHubs& hubs, const std::string& hub, int port, const usb_connection& connection,
                  std::vector<device_entry>& scanList) {
    device_entry entry;
    entry.kind = DEVICE_USB;
    char id[kIdCapacity];
    std::snprintf(id, sizeof id, "%04x", connection.vendor);
    setField(entry.vid, id);
    std::snprintf(id, sizeof id, "%04x", connection.product);
    setField(entry.pid, id);

    std::vector<uint8_t> descriptor;
    std::u16string languages;
    // Index 0 holds the language list, encoded like a string with one language ID per unit. If it
    // can't be read, the entry is still added with its IDs but without texts. The codes are copied
    // to languages first because descriptor is reused for each text below.
    if (hubs.string_descriptor(hub, port, 0, 0, descriptor) && string_characters(descriptor, languages)) {
        std::vector<fetched_string> strings;
        for (const uint8_t index :
             {connection.manufacturer_index, connection.product_index, connection.serial_index}) {
            // Index 0 means the device has no such string; asking for it would return the language
            // list instead.
            if (index == 0) continue;
            for (const char16_t language : languages) {
                // Texts are requested just in US English, so a device that doesn't list that
                // language gets none.
                if (language != kUsEnglish) continue;
                fetched_string fetched{index, {}};
                if (hubs.string_descriptor(hub, port, index, language, descriptor) &&
                    string_characters(descriptor, fetched.characters))
                    strings.push_back(std::move(fetched));
            }
        }
        for (const fetched_string& fetched : strings) {
            const std::string text = listText(hubs.narrow(fetched.characters));
            // When two indexes are equal, the first of these takes the text.
            if (fetched.index == connection.manufacturer_index) {
                setField(entry.manufacturer, text);
            } else if (fetched.index == connection.product_index) {
                setField(entry.product, text);
            } else if (fetched.index == connection.serial_index) {
                setField(entry.serial, text);
            }
        }
    }
    scanList.push_back(std::move(entry));
}

void walkHub(UsbHubs& hubs, const std::string& hub, std::vector<device_entry>& scanList, int depth) {
    // USB allows five hubs in a row below the root hub; a deeper chain can
    // only be a loop in what the system reported.
    constexpr int kMaxDepth = 8;
    int ports = 0;
    // Root hubs start at depth 0, so a chain is read down to depth 8. port_count must come before
    // the other queries on a hub, because an implementation may open the hub there.
    if (depth > kMaxDepth || !hubs.port_count(hub, ports)) return;
    for (int port = 1; port <= ports; ++port) {
        usb_connection connection;
        if (!hubs.connection(hub, port, connection)) continue;
        if (connection.is_hub) {
            std::string below;
            if (hubs.downstream_hub(hub, port, below) && !below.empty())
                walkHub(hubs, below, scanList, depth + 1);
        } else if (connection.connected) {
            appendDevice(hubs, hub, port, connection, scanList);
        }
    }
}

}  // namespace

bool string_characters(const std::vector<uint8_t>& descriptor, std::u16string& characters) {
    characters.clear();
    if (descriptor.size() < 2 || descriptor[1] != kStringDescriptorType) return false;
    // The first byte gives the whole length, header included, and must equal the bytes received. A
    // length of 2 is valid and yields an empty text.
    const size_t length = descriptor[0];
    if (length < 2 || length % 2 != 0 || descriptor.size() != length) return false;
    // Units are little-endian: the bytes 04 03 09 04 give length 4 and the single unit 0x0409.
    for (size_t at = 2; at + 1 < length; at += 2)
        characters.push_back(static_cast<char16_t>(descriptor[at] | (descriptor[at + 1] << 8)));
    return true;
}

void walk_usb_hubs(UsbHubs& hubs, const std::vector<std::string>& rootHubs,
                   std::vector<device_entry>& scanList) {
    for (const std::string& root : rootHubs) walkHub(hubs, root, scanList, 0);
}

}  // namespace tarno

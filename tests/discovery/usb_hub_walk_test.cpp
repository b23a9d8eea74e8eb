// The USB tree walk and the Ports-class pass over fixture data shaped like
// the answers of the Windows hub driver and setup functions.

#include "discovery/usb_hub_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "discovery/port_claim.h"
#include "discovery/setup_ports.h"

namespace tarno {
namespace {

// The contents of one hub port, used alike for a device, a hub and an empty port. The flags in
// connection tell which it is; downstreamHub must then name a key of FixtureHubs::hubs if the walk
// is to get any further down.
struct FixtureDevice {
    usb_connection connection;
    std::string downstreamHub;                                     // for a hub
    // Sent as the answer to index 0. A device without 0x0409-style US English here must still
    // answer that one request, so the list is kept apart from the texts.
    std::vector<uint16_t> languages = {kUsEnglish};                // descriptor 0
    // A pair that has no entry makes the string request fail, which is how a device refuses a
    // string it does not have.
    std::map<std::pair<uint8_t, uint16_t>, std::u16string> texts;  // (index, language)
};

std::vector<uint8_t> descriptorOf(const std::u16string& characters) {
    // The first byte counts itself, the type byte 3 and two bytes per unit, so "OK" gives 6, 3,
    // 'O', 0, 'K', 0. It is a single byte: 126 units give 254, while 127 would wrap to 0, so
    // fixture texts must stay within 126 units.
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(2 + 2 * characters.size()), 3};
    for (const char16_t unit : characters) {
        // Low byte first, the order USB uses for 16-bit values.
        bytes.push_back(static_cast<uint8_t>(unit & 0xff));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

// Hubs by name, each a list of ports (index 1 first); a missing hub cannot be
// opened. The narrow code page is a single-byte one: units below 256 become
// that byte, others "?".
class FixtureHubs : public UsbHubs {
public:
    std::map<std::string, std::vector<FixtureDevice>> hubs;
    // Hub, port, index and language of each string request in the order made, so that a test can
    // check what was asked as well as what came out.
    std::vector<std::tuple<std::string, int, uint8_t, uint16_t>> requests;

    bool port_count(const std::string& hub, int& ports) override {
        const auto found = hubs.find(hub);
        if (found == hubs.end()) return false;
        ports = static_cast<int>(found->second.size());
        return true;
    }
    bool connection(const std::string& hub, int port, usb_connection& connection) override {
        // Goes through device(), whose at() calls throw std::out_of_range for an unknown hub or
        // port. A walk that asks beyond port_count therefore fails the test instead of reading a
        // made-up device.
        connection = device(hub, port).connection;
        return true;
    }
    bool downstream_hub(const std::string& hub, int port, std::string& name) override {
        name = device(hub, port).downstreamHub;
        return true;
    }
    bool string_descriptor(const std::string& hub, int port, uint8_t index, uint16_t language,
                           std::vector<uint8_t>& descriptor) override {
        // Recorded before the lookup, so refused requests count too.
        requests.emplace_back(hub, port, index, language);
        const FixtureDevice& d = device(hub, port);
        if (index == 0) {
            // Language IDs are 16-bit units laid out just like characters, so the same encoder
            // serves for both.
            descriptor = descriptorOf(std::u16string(d.languages.begin(), d.languages.end()));
            return true;
        }
        // Index and language must both match; there is no fallback to another language.
        const auto text = d.texts.find({index, language});
        if (text == d.texts.end()) return false;
        descriptor = descriptorOf(text->second);
        return true;
    }
    std::string narrow(const std::u16string& text) override {
        std::string bytes;
        for (const char16_t unit : text) bytes.push_back(unit < 256 ? static_cast<char>(unit) : '?');
        return bytes;
    }

private:
    const FixtureDevice& device(const std::string& hub, int port) {
        // Ports count from 1 and the vector from 0. Port 0 would become a huge index after the
        // cast, which at() rejects.
        return hubs.at(hub).at(static_cast<size_t>(port - 1));
    }
};

FixtureDevice usbDevice(uint16_t vendor, uint16_t product, const std::u16string& manufacturer,
                        const std::u16string& productText, const std::u16string& serial) {
    FixtureDevice d;
    d.connection.connected = true;
    d.connection.vendor = vendor;
    d.connection.product = product;
    d.connection.manufacturer_index = 1;
    d.connection.product_index = 2;
    // In USB, index 0 means that the device has no such string. The index and the entry in texts
    // are set under the same condition, so an empty serial leaves neither behind.
    d.connection.serial_index = serial.empty() ? 0 : 3;
    d.texts[{1, kUsEnglish}] = manufacturer;
    d.texts[{2, kUsEnglish}] = productText;
    if (!serial.empty()) d.texts[{3, kUsEnglish}] = serial;
    return d;
}

FixtureDevice hub(const std::string& name) {
    FixtureDevice d;
    d.connection.is_hub = true;
    d.connection.connected = true;
    d.downstreamHub = name;
    return d;
}

FixtureDevice emptyPort() {
    return FixtureDevice{};
}

// One line per entry makes a whole list comparable in a single EXPECT_EQ. The kind comes first as
// a number, and an empty field leaves two bars side by side, as in "TARNO mini||" for a device
// without a serial.
std::string describe(const device_entry& e) {
    return std::to_string(e.kind) + "|" + e.vid + "|" + e.pid + "|" + e.manufacturer + "|" + e.product + "|" +
           e.serial + "|" + e.port_name;
}

std::vector<std::string> describeAll(const std::vector<device_entry>& entries) {
    std::vector<std::string> lines;
    for (const device_entry& e : entries) lines.push_back(describe(e));
    return lines;
}

// Two root hubs: an FTDI adapter, a composite instrument behind two external
// hubs, a port whose device failed to enumerate, a device without a serial
// string, one without US-English strings; then two instruments of the same
// product.
class UsbTreeFixture : public ::testing::Test {
protected:
    UsbTreeFixture() {
        // Has complete ids and texts, so the connected flag cleared below is the only thing that
        // keeps it out of the list.
        FixtureDevice failed = usbDevice(0x1111, 0x2222, u"X", u"failed", u"F1");
        failed.connection.connected = false;  // enumeration failed
        FixtureDevice german = usbDevice(0x0bda, 0x8153, u"Hersteller", u"Adapter", u"G1");
        german.languages = {0x0407};
        // Replaces the whole map, dropping the US English texts that usbDevice filled in. The
        // string indexes in connection stay set, so the walk has a reason to ask and must decide
        // from the language list not to.
        german.texts = {{{1, 0x0407}, u"Hersteller"}, {{2, 0x0407}, u"Adapter"}};
        hubs.hubs["USB#ROOT_HUB30#1"] = {usbDevice(0x0403, 0x6001, u"FTDI", u"TARNO analyser", u"FT123"),
                                         hub("USB#HUB_A"),
                                         usbDevice(0x2345, 0x0001, u"Mervalin", u"TARNO mini", u""), german};
        hubs.hubs["USB#HUB_A"] = {hub("USB#HUB_B"), failed};
        // The instrument sits on port 3 behind two empty ports, so a walk that stopped at the
        // first empty one would miss it.
        hubs.hubs["USB#HUB_B"] = {emptyPort(), emptyPort(),
                                  usbDevice(0x1234, 0x5678, u"Mervalin", u"TARNO analyser", u"TS0001")};
        hubs.hubs["USB#ROOT_HUB20#2"] = {
            usbDevice(0x1234, 0x5678, u"Mervalin", u"TARNO analyser", u"TS0002"),
            usbDevice(0x1234, 0x5678, u"Mervalin", u"TARNO analyser", u"TS0003")};
    }

    std::vector<device_entry> walk() {
        std::vector<device_entry> list;
        // The hub that cannot be opened stands between the two real ones: the entries of the
        // second root hub appear only if the walk carries on after the failure.
        walk_usb_hubs(hubs, {"USB#ROOT_HUB30#1", "USB#MISSING", "USB#ROOT_HUB20#2"}, list);
        return list;
    }

    // The walk reads this object directly. Tests change hubs.hubs before calling walk() and look
    // at requests afterwards.
    FixtureHubs hubs;
};

TEST_F(UsbTreeFixture, FindsConnectedDevicesThatAreNotHubsInTreeOrder) {
    // Depth first: HUB_A is on port 2 of the first root hub, so TS0001 from two levels below it
    // comes before the device on port 3. The German device is still listed, with its ids but no
    // texts.
    EXPECT_EQ(describeAll(walk()), (std::vector<std::string>{
                                       "0|0403|6001|FTDI|TARNO analyser|FT123|",
                                       "0|1234|5678|Mervalin|TARNO analyser|TS0001|",
                                       "0|2345|0001|Mervalin|TARNO mini||",
                                       "0|0bda|8153||||",
                                       "0|1234|5678|Mervalin|TARNO analyser|TS0002|",
                                       "0|1234|5678|Mervalin|TARNO analyser|TS0003|",
                                   }));
    // No string requests for a device without US English beyond its list.
    const size_t germanRequests =
        static_cast<size_t>(std::count_if(hubs.requests.begin(), hubs.requests.end(), [](const auto& r) {
            // Port 4 of the first root hub is the German device; the single request expected is
            // the one for index 0.
            return std::get<0>(r) == "USB#ROOT_HUB30#1" && std::get<1>(r) == 4;
        }));
    EXPECT_EQ(germanRequests, 1u);
}

TEST_F(UsbTreeFixture, SeparatorsBecomeSpacesAndTextsAreMeasuredInNarrowBytes) {
    // 126 characters outside ASCII: 126 bytes in a single-byte code page.
    const std::u16string accented(126, u'\u00e9');
    // Replaces both instruments of the second root hub with one, so the list has four entries from
    // the first hub plus this one at index 4.
    hubs.hubs["USB#ROOT_HUB20#2"] = {usbDevice(0x1234, 0x5678, u"Me, & Co", accented, u"S&1,2")};
    const std::vector<device_entry> list = walk();
    ASSERT_EQ(list.size(), 5u);
    // Comma, space, ampersand and space become four spaces: each separator is replaced on its own
    // and runs are not merged.
    EXPECT_EQ(std::string(list[4].manufacturer), "Me    Co");
    EXPECT_EQ(std::string(list[4].product), std::string(126, '\xe9'));
    EXPECT_EQ(std::string(list[4].serial), "S 1 2");
}

TEST_F(UsbTreeFixture, AHubChainThatLoopsEnds) {
    // HUB_B now leads back to HUB_A, which contains HUB_B. The instrument TS0001 that HUB_B held
    // is gone, so five of the usual six devices remain, each listed once.
    hubs.hubs["USB#HUB_B"] = {hub("USB#HUB_A")};
    EXPECT_EQ(walk().size(), 5u);
}

TEST(StringDescriptor, OnlyWholeStringDescriptorsGiveCharacters) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool accepted;
        std::u16string characters;
        const char* why;
    };
    const Case cases[] = {
        {{6, 3, 'O', 0, 'K', 0}, true, u"OK", "whole"},
        {{2, 3}, true, u"", "empty string"},
        {{6, 2, 'O', 0, 'K', 0}, false, u"", "not a string descriptor"},
        {{5, 3, 'O', 0, 'K'}, false, u"", "odd length"},
        {{8, 3, 'O', 0, 'K', 0}, false, u"", "shorter than bLength"},
        {{4, 3, 'O', 0, 'K', 0}, false, u"", "longer than bLength"},
        {{3}, false, u"", "one byte"},
        {{0, 3}, false, u"", "zero length"},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that the rejected cases also prove the output is emptied, not
        // merely left alone.
        std::u16string characters = u"stale";
        EXPECT_EQ(string_characters(c.bytes, characters), c.accepted) << c.why;
        EXPECT_EQ(characters, c.characters) << c.why;
    }
}

// The Ports class as the setup functions list it for the tree above.
std::vector<setup_port> portsOfTheTree() {
    // Each entry gives the instance ID, the parent's instance ID if known, and the display name if
    // there is one, with the port name in brackets.
    return {
        {"ACPI\\PNP0501\\1", std::nullopt, "Communications Port (COM1)"},
        {"FTDIBUS\\VID_0403+PID_6001+FT123A\\0000", "USB\\VID_0403&PID_6001\\FT123",
         "USB Serial Port (COM3)"},
        {"USB\\VID_1234&PID_5678\\TS0003", "USB\\ROOT_HUB20\\4&2", "USB Serial Device (COM10)"},
        {"USB\\VID_1234&PID_5678&MI_00\\6&1A2B3C&0&0000", "USB\\VID_1234&PID_5678\\TS0001",
         "TARNO analyser (COM7)"},
        {"USB\\VID_2345&PID_0001\\5&ABC&0&3", "USB\\ROOT_HUB30\\4&1", "USB Serial Device (COM8)"},
        {"USB\\VID_1234&PID_5678\\TS0002", std::nullopt, "USB Serial Device (COM9)"},
        {"USB\\VID_9999&PID_0001\\NONAME", std::nullopt, std::nullopt},
    };
}

TEST(SetupPorts, ParentsReplaceIdsWithoutTheirOwnSerialWhenVendorAndProductMatch) {
    const std::vector<found_port> ports = ports_from_setup(portsOfTheTree());
    std::vector<std::string> got;
    for (const found_port& port : ports) got.push_back(port.port_name + "=" + port.instance_id);
    // The MI_00 interface of COM7 takes its parent's ID, as both carry 1234 and 5678. COM8 also
    // lacks a serial of its own, but its parent is a root hub without those ids, so its own ID
    // stays. The entry without a display name yields no port, leaving six of seven.
    EXPECT_EQ(got, (std::vector<std::string>{
                       "COM1=ACPI\\PNP0501\\1",
                       "COM3=USB\\VID_0403&PID_6001\\FT123",
                       "COM10=USB\\VID_1234&PID_5678\\TS0003",
                       "COM7=USB\\VID_1234&PID_5678\\TS0001",
                       "COM8=USB\\VID_2345&PID_0001\\5&ABC&0&3",
                       "COM9=USB\\VID_1234&PID_5678\\TS0002",
                   }));
}

TEST_F(UsbTreeFixture, EveryPortClaimsItsOwnDeviceAndTheRestStayBare) {
    std::vector<device_entry> list = walk();
    // Claims fill entries of the walked list in place, so the walk has to come first.
    for (const found_port& port : ports_from_setup(portsOfTheTree()))
        claim_port(list, port.instance_id, port.port_name, port.usb_location);
    // Entries still of kind DEVICE_USB were claimed by no port, here the 0bda:8153 device, and are
    // dropped before comparing.
    list.erase(
        std::remove_if(list.begin(), list.end(), [](const device_entry& e) { return e.kind == DEVICE_USB; }),
        list.end());
    // Tree order is kept whatever order the ports came in, so COM9 precedes COM10. COM1 matches no
    // USB device and ends up as an entry of its own with only a port name, behind the rest.
    EXPECT_EQ(describeAll(list), (std::vector<std::string>{
                                     "1|0403|6001|FTDI|TARNO analyser|FT123|COM3",
                                     "1|1234|5678|Mervalin|TARNO analyser|TS0001|COM7",
                                     "1|2345|0001|Mervalin|TARNO mini||COM8",
                                     "1|1234|5678|Mervalin|TARNO analyser|TS0002|COM9",
                                     "1|1234|5678|Mervalin|TARNO analyser|TS0003|COM10",
                                     "1||||||COM1",
                                 }));
}

// A third root hub: an instrument whose serial string is in lower case (its
// instance ID, as Windows keeps it, in upper case), a two-port FTDI adapter
// whose ports both name the one USB device, and an instrument without a
// serial string, known by its location-based ID.
TEST_F(UsbTreeFixture, LowerCaseSerialsTwoPortAdaptersAndLocationIdsAreTiedToTheirPorts) {
    hubs.hubs["USB#ROOT_HUB31#3"] = {usbDevice(0x1234, 0x5678, u"Mervalin", u"TARNO analyser", u"ts00a1"),
                                     usbDevice(0x0403, 0x6010, u"FTDI", u"TARNO dual", u"FT4A2B"),
                                     usbDevice(0x1234, 0x5678, u"Mervalin", u"TARNO analyser", u"")};
    std::vector<device_entry> list;
    // Called directly because walk() knows only the first two root hubs.
    walk_usb_hubs(hubs, {"USB#ROOT_HUB30#1", "USB#ROOT_HUB20#2", "USB#ROOT_HUB31#3"}, list);
    std::vector<setup_port> ports = portsOfTheTree();
    ports.insert(
        ports.end(),
        {
            {"USB\\VID_1234&PID_5678\\TS00A1", "USB\\ROOT_HUB31\\5&1", "USB Serial Device (COM11)"},
            {"FTDIBUS\\VID_0403+PID_6010+FT4A2BA\\0000", "USB\\VID_0403&PID_6010\\FT4A2B",
             "USB Serial Port (COM12)"},
            {"FTDIBUS\\VID_0403+PID_6010+FT4A2BB\\0000", "USB\\VID_0403&PID_6010\\FT4A2B",
             "USB Serial Port (COM13)"},
            {"USB\\VID_1234&PID_5678\\6&2A4B6C8D&0&1", "USB\\ROOT_HUB31\\5&1", "USB Serial Device (COM14)"},
        });
    // Order decides here: COM12 and COM13 both arrive with the parent's ID ending in FT4A2B, so
    // the earlier one gets the device and the later one a bare entry. That entry follows COM1,
    // which was added first.
    for (const found_port& port : ports_from_setup(ports))
        claim_port(list, port.instance_id, port.port_name, port.usb_location);
    list.erase(
        std::remove_if(list.begin(), list.end(), [](const device_entry& e) { return e.kind == DEVICE_USB; }),
        list.end());
    EXPECT_EQ(
        describeAll(list),
        (std::vector<std::string>{
            "1|0403|6001|FTDI|TARNO analyser|FT123|COM3", "1|1234|5678|Mervalin|TARNO analyser|TS0001|COM7",
            "1|2345|0001|Mervalin|TARNO mini||COM8", "1|1234|5678|Mervalin|TARNO analyser|TS0002|COM9",
            "1|1234|5678|Mervalin|TARNO analyser|TS0003|COM10",
            "1|1234|5678|Mervalin|TARNO analyser|ts00a1|COM11", "1|0403|6010|FTDI|TARNO dual|FT4A2B|COM12",
            "1|1234|5678|Mervalin|TARNO analyser||COM14", "1||||||COM1",
            "1||||||COM13",  // the adapter's second port: its device is claimed
        }));
}

}  // namespace
}  // namespace tarno

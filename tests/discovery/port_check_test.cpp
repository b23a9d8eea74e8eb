// Whether a table entry's port still belongs to it, read from fixture sysfs
// trees without a rescan.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "discovery/discovery_passes.h"
#include "support/sysfs_fixture.h"

namespace tarno {
namespace {

using test::SysfsFixture;

// The vendor and product IDs are left unset, so the cases that succeed show that the check does
// without them.
device_entry portEntry(const std::string& portName, const char* serial, const char* product) {
    device_entry entry;
    entry.kind = DEVICE_COM;
    setField(entry.port_name, portName);
    setField(entry.serial, serial);
    setField(entry.product, product);
    return entry;
}

TEST(PortCheck, APortBelongsToItsEntryWhileItSitsOnTheRecordedDevice) {
    SysfsFixture sys;
    SysfsFixture::UsbDevice analyser;
    analyser.product = "TARNO, analyser";  // kept as the list keeps it
    analyser.serial = "TS0007";
    sys.addUsbDevice("1-1", analyser);
    sys.addUsbTty("1-1", "ttyUSB0", "/dev/null");
    sys.addUsbTty("1-1", "ttyUSB1", "/dev/null", 1);
    // This device has neither product nor serial number, so an entry with both fields empty fits
    // its port.
    SysfsFixture::UsbDevice anonymous;
    sys.addUsbDevice("1-2", anonymous);
    sys.addUsbTty("1-2", "ttyUSB2", "/dev/null");
    sys.addBuiltInTty("ttyS0", 4, "/dev/null");
    sys.addUsbDevice("1-3", analyser);
    sys.addUsbTty("1-3", "ttyUSB3", "");  // no device node

    struct Case {
        std::string portName;
        const char* serial;
        const char* product;
        bool belongs;
    };
    // The recorded product is compared with the cleaned descriptor: "TARNO, analyser" reads as
    // "TARNO  analyser" with two spaces. Product and serial number must both match, and letter
    // case counts. ttyUSB3 has fitting strings but no device node, ttyUSB9 is in no tree, and
    // /elsewhere has the right last name in the wrong directory.
    const Case cases[] = {
        {sys.portName("ttyUSB0"), "TS0007", "TARNO  analyser", true},
        {sys.portName("ttyUSB0"), "TS0008", "TARNO  analyser", false},
        {sys.portName("ttyUSB0"), "TS0007", "Other", false},
        {sys.portName("ttyUSB0"), "ts0007", "TARNO  analyser", false},
        // The second port of the device: listed without the serial number.
        {sys.portName("ttyUSB1"), "", "", true},
        {sys.portName("ttyUSB2"), "TS0007", "TARNO  analyser", false},
        {sys.portName("ttyUSB2"), "", "", true},
        {sys.portName("ttyS0"), "", "", true},
        {sys.portName("ttyS0"), "TS0007", "TARNO  analyser", false},
        {sys.portName("ttyUSB3"), "TS0007", "TARNO  analyser", false},
        {sys.portName("ttyUSB9"), "", "", false},
        {sys.portName("tty0"), "", "", false},  // a virtual console
        {"/elsewhere/ttyUSB0", "TS0007", "TARNO  analyser", false},
        {sys.portName(""), "", "", false},
        {"", "", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(port_still_belongs_to(portEntry(c.portName, c.serial, c.product)), c.belongs)
            << c.portName << " " << c.serial << " " << c.product;
    }

    // Only the device node goes; the sysfs tree still shows the tty on the same device. The entry
    // that passed as the first case must now fail, so the answer has to come from the present
    // state and not from an earlier call.
    std::filesystem::remove(sys.portName("ttyUSB0"));
    EXPECT_FALSE(port_still_belongs_to(portEntry(sys.portName("ttyUSB0"), "TS0007", "TARNO  analyser")));
}

}  // namespace
}  // namespace tarno

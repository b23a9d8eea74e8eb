/*
 * Checks how a serial port is matched to the USB device behind it in a scan list, and what the
 * match does to that list. One lookup goes by instance ID and the other by location; both return
 * an index into the whole list, or -1, and pass over entries already claimed. claim_port turns the
 * entry found into a DEVICE_COM entry with the port's name, or appends a bare one if none fits.
 * Each claim thus changes what the next port can find, and the order of the calls matters.
 */
#include "discovery/port_claim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarno {
namespace {

// With DEVICE_COM as its kind, an entry stands for a device that a port has already claimed.
device_entry usbEntry(const char* vid, const char* pid, const char* serial, int32_t kind = DEVICE_USB) {
    device_entry entry;
    entry.kind = kind;
    setField(entry.vid, vid);
    setField(entry.pid, pid);
    setField(entry.serial, serial);
    return entry;
}

// Entries 0 and 2 are alike but for their kind, so the expected 2 shows that a claimed entry is
// skipped while still counting in the index. An ID that lacks the vendor or product part matches
// nothing, not even the entry with an empty serial.
TEST(PortClaim, FindsTheUsbEntryOfAnInstanceId) {
    const std::vector<device_entry> scan = {
        usbEntry("1234", "5678", "A1B2C3", DEVICE_COM),  // claimed already
        usbEntry("1234", "5678", "OTHER"),
        usbEntry("1234", "5678", "A1B2C3"),
        usbEntry("abcd", "ef12", ""),
    };
    struct Case {
        const char* id;
        int expected;
    };
    const Case cases[] = {
        {"USB\\VID_1234&PID_5678\\A1B2C3", 2},    // claimed entry passed over
        {"USB\\VID_1234&PID_5678\\a1b2c3", 2},    // serial in any letter case
        {"USB\\VID_1234&PID_5678\\A1B2C", -1},    // but whole
        {"USB\\VID_ABCD&PID_EF12\\ANYTHING", 3},  // empty serial matches any
        {"usb\\vid_abcd&pid_ef12\\x", 3},
        {"USB\\VID_1234&PID_9999\\A1B2C3", -1},
        {"ACPI\\PNP0501\\0", -1},
        {"USB\\VID_1234", -1},
        {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(usb_entry_of(scan, c.id), c.expected) << c.id;
}

TEST(PortClaim, UpperCaseIdsAreLowerCasedButLowerCaseIdsTakenAsTheyStand) {
    // An ID with lower-case "vid" and "pid" anywhere takes the lower-case
    // markers and the IDs after them unchanged.
    const std::vector<device_entry> scan = {usbEntry("ABCD", "EF12", ""), usbEntry("abcd", "ef12", "")};
    // "ABCD" keeps its upper case and so equals entry 0. In the next call it is lowered to "abcd"
    // and equals entry 1.
    EXPECT_EQ(usb_entry_of(scan, "usb\\vid_ABCD&pid_EF12\\s"), 0);
    EXPECT_EQ(usb_entry_of(scan, "USB\\VID_ABCD&PID_EF12\\s"), 1);
}

// The IDs are the same for each entry made here, so only the location can tell them apart.
device_entry usbAt(const char* location, const char* serial, int32_t kind = DEVICE_USB) {
    device_entry entry = usbEntry("abcd", "ef12", serial, kind);
    entry.location = location;
    return entry;
}

// Paths are compared whole: "/sys/devices/usb1/1" is the start of three of them and matches none.
// An empty location doesn't match the entry whose own location is empty.
TEST(PortClaim, ALocationNamesItsUsbEntryWhateverTheInstanceIdSays) {
    const std::vector<device_entry> scan = {
        usbAt("/sys/devices/usb1/1-1", "", DEVICE_COM),  // claimed already
        usbAt("/sys/devices/usb1/1-2", "rapid-video-01"),
        usbAt("/sys/devices/usb1/1-3", "pid_vid_0002"),
        usbAt("", "TS0001"),
    };
    struct Case {
        const char* location;
        int expected;
    };
    const Case cases[] = {
        {"/sys/devices/usb1/1-2", 1},  {"/sys/devices/usb1/1-3", 2}, {"/sys/devices/usb1/1-1", -1},
        {"/sys/devices/usb1/1-4", -1}, {"/sys/devices/usb1/1", -1},  {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(usb_entry_at(scan, c.location), c.expected) << c.location;
}

TEST(PortClaim, APortWithALocationClaimsTheEntryThereAndNoOther) {
    // Two devices with the same IDs and no serial number: each port takes the
    // device it sits on, not the first one that matches by IDs.
    std::vector<device_entry> scan = {usbAt("/sys/1-1", ""), usbAt("/sys/1-2", "")};
    setField(scan[0].product, "TARNO analyser");
    setField(scan[1].product, "Modem");
    // By IDs this port would take entry 0, the first that fits, but its location gives it entry 1.
    // The second call has no instance ID and is matched by location alone.
    claim_port(scan, "USB\\VID_ABCD&PID_EF12\\", "/dev/ttyUSB0", "/sys/1-2");
    claim_port(scan, "", "/dev/ttyUSB1", "/sys/1-1");
    claim_port(scan, "USB\\VID_ABCD&PID_EF12\\", "/dev/ttyUSB2", "/sys/1-9");

    // Two ports were written into existing entries and the third was appended.
    ASSERT_EQ(scan.size(), 3u);
    EXPECT_STREQ(scan[0].port_name, "/dev/ttyUSB1");
    EXPECT_STREQ(scan[1].port_name, "/dev/ttyUSB0");
    EXPECT_STREQ(scan[1].product, "Modem");
    // A location with no USB entry leaves the port bare, even when its
    // instance ID would match.
    EXPECT_EQ(scan[2].kind, DEVICE_COM);
    EXPECT_STREQ(scan[2].port_name, "/dev/ttyUSB2");
    EXPECT_STREQ(scan[2].vid, "");
}

// No location is passed, so the instance ID decides. The first call claims the entry, the second
// finds it claimed and appends a bare one, the third has no ID to match, and the last has no port
// name and adds nothing: three entries from four calls.
TEST(PortClaim, FirstPortClaimsTheDeviceAndASecondPortStaysBare) {
    std::vector<device_entry> scan = {usbEntry("abcd", "ef12", "TS0007")};
    setField(scan[0].product, "TARNO analyser");
    claim_port(scan, "USB\\VID_ABCD&PID_EF12\\TS0007", "/dev/ttyUSB0");
    claim_port(scan, "USB\\VID_ABCD&PID_EF12\\TS0007", "/dev/ttyUSB1");
    claim_port(scan, "", "/dev/ttyS0");
    claim_port(scan, "USB\\VID_ABCD&PID_EF12\\TS0007", "");

    ASSERT_EQ(scan.size(), 3u);
    EXPECT_EQ(scan[0].kind, DEVICE_COM);
    EXPECT_STREQ(scan[0].port_name, "/dev/ttyUSB0");
    EXPECT_STREQ(scan[0].product, "TARNO analyser");
    // A bare entry carries only its kind and port name. The device's strings stay with the port
    // that claimed it.
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(scan[i].kind, DEVICE_COM);
        EXPECT_STREQ(scan[i].product, "");
        EXPECT_STREQ(scan[i].vid, "");
        EXPECT_STREQ(scan[i].serial, "");
    }
    EXPECT_STREQ(scan[1].port_name, "/dev/ttyUSB1");
    EXPECT_STREQ(scan[2].port_name, "/dev/ttyS0");
}

}  // namespace
}  // namespace tarno

// Discovery on fixture sysfs trees: what the USB, tty and hidraw passes find
// and how ports are tied to the USB devices behind them.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "discovery/device_rescan.h"
#include "discovery/device_table.h"
#include "discovery/walk_error.h"
#include "support/device_table_copy.h"
#include "support/sysfs_fixture.h"

namespace tarno {
namespace {

using test::SysfsFixture;
using UsbDevice = SysfsFixture::UsbDevice;

// The IDs stay at the fixture's defaults. All three strings are set, even when the serial is
// empty, so a test that wants no serial at all has to reset it.
UsbDevice instrument(const std::string& serial, const std::string& product = "TARNO analyser") {
    UsbDevice device;
    device.product = product;
    device.manufacturer = "Mervalin";
    device.serial = serial;
    return device;
}

// The table after one rescan, entries of one kind.
std::vector<device_entry> rescanned(int32_t kind) {
    // Each call scans again and updates a table that outlives it, so two calls in one test show
    // how entries carry over from scan to scan.
    device_rescan();
    std::vector<device_entry> entries = test::deviceTableCopy();
    // Taking out the other kinds keeps the rest in table order, which many of the tests compare.
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [&](const device_entry& e) { return e.kind != kind; }),
        entries.end());
    return entries;
}

std::vector<std::string> portNames(const std::vector<device_entry>& entries) {
    std::vector<std::string> names;
    for (const device_entry& e : entries) names.push_back(e.port_name);
    return names;
}

// Port numbers compare as numbers at each level, and what hangs on a hub comes before the hub's
// next neighbour: 1-1.2, 1-1.3.1, 1-1.10, 1-2. Compared as text, 1-1.10 would come before 1-1.2.
TEST(SysfsDiscovery, PortsFollowUsbTreeOrderThroughHubsOfAnyDepth) {
    SysfsFixture sys;
    sys.addHub("1-1");
    sys.addHub("1-1.3");
    sys.addUsbDevice("1-2", instrument("D12"));
    sys.addUsbDevice("1-1.10", instrument("D1110"));
    sys.addUsbDevice("1-1.2", instrument("D112"));
    sys.addUsbDevice("1-1.3.1", instrument("D1131"));
    // tty numbers in another order than the tree, so the order seen is the tree's.
    sys.addUsbTty("1-2", "ttyUSB0", "/dev/null");
    sys.addUsbTty("1-1.10", "ttyUSB1", "/dev/null");
    sys.addUsbTty("1-1.2", "ttyUSB2", "/dev/null");
    sys.addUsbTty("1-1.3.1", "ttyUSB3", "/dev/null");

    const std::vector<device_entry> ports = rescanned(DEVICE_COM);
    std::vector<std::string> serials;
    for (const device_entry& e : ports) serials.push_back(e.serial);
    EXPECT_EQ(serials, (std::vector<std::string>{"D112", "D1131", "D1110", "D12"}));
    EXPECT_EQ(portNames(ports), (std::vector<std::string>{sys.portName("ttyUSB2"), sys.portName("ttyUSB3"),
                                                          sys.portName("ttyUSB1"), sys.portName("ttyUSB0")}));
}

TEST(SysfsDiscovery, AHubIsNeverTheDeviceAPortBelongsTo) {
    SysfsFixture sys;
    // A hub with the same IDs and no serial would be claimed first if the
    // walk kept it.
    UsbDevice hub;
    // Class 09 is the USB standard's code for a hub. The hub has no tty, so if it showed up in the
    // result, it could only have taken the port of the device behind it.
    hub.deviceClass = "09";
    hub.product = "Hub";
    sys.addUsbDevice("1-1", hub);
    sys.addUsbDevice("1-1.2", instrument("TS0002"));
    sys.addUsbTty("1-1.2", "ttyUSB0", "/dev/null");

    const std::vector<device_entry> ports = rescanned(DEVICE_COM);
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_STREQ(ports[0].product, "TARNO analyser");
    EXPECT_STREQ(ports[0].serial, "TS0002");
}

// Three devices cover missing string files, strings with characters that the list replaces, and a
// serial that is present but empty. A missing and an empty string both end up as "".
TEST(SysfsDiscovery, TakesIdsAndStringsAsTheListKeepsThem) {
    SysfsFixture sys;
    UsbDevice bare;
    bare.vid = "0403";
    bare.pid = "6001";
    sys.addUsbDevice("1-1", bare);  // no string files at all
    UsbDevice odd = instrument("TS,07&x", "TARNO, gas & dust");
    odd.vid = "ABCD";
    odd.pid = "1";
    odd.manufacturer = "M&M, Inc";
    sys.addUsbDevice("1-2", odd);
    UsbDevice empty = instrument("");
    sys.addUsbDevice("1-3", empty);
    sys.addUsbTty("1-1", "ttyUSB0", "/dev/null");
    sys.addUsbTty("1-2", "ttyACM0", "/dev/null");
    sys.addUsbTty("1-3", "ttyACM1", "/dev/null");

    const std::vector<device_entry> ports = rescanned(DEVICE_COM);
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_STREQ(ports[0].vid, "0403");
    EXPECT_STREQ(ports[0].pid, "6001");
    EXPECT_STREQ(ports[0].manufacturer, "");
    EXPECT_STREQ(ports[0].product, "");
    EXPECT_STREQ(ports[0].serial, "");
    EXPECT_EQ(ports[0].port_name, sys.portName("ttyUSB0"));

    // The IDs are brought to four lower-case digits: "ABCD" becomes "abcd" and "1" becomes "0001".
    EXPECT_STREQ(ports[1].vid, "abcd");
    EXPECT_STREQ(ports[1].pid, "0001");
    // Each comma and ampersand turns into one space and existing spaces stay, so ", " becomes two
    // spaces and " & " three. The length of the string doesn't change.
    EXPECT_STREQ(ports[1].product, "TARNO  gas   dust");
    EXPECT_STREQ(ports[1].manufacturer, "M M  Inc");
    EXPECT_STREQ(ports[1].serial, "TS 07 x");  // and still tied to its port
    EXPECT_EQ(ports[1].port_name, sys.portName("ttyACM0"));

    EXPECT_STREQ(ports[2].serial, "");
    EXPECT_STREQ(ports[2].product, "TARNO analyser");
    EXPECT_EQ(ports[2].port_name, sys.portName("ttyACM1"));
}

// A search for the ID markers in an instance ID could hit these serials instead of the real IDs.
// The tie must not depend on them, and the serial must come through unchanged, backslashes
// included.
TEST(SysfsDiscovery, APortIsTiedToItsUsbDeviceWhateverItsSerialNumberSays) {
    // Serial numbers that look like parts of an instance ID.
    const char* const serials[] = {"rapid-video-01", "pid_vid_0002", "PID_9999-VID_8888", "x\\vid_0000\\y",
                                   "VID_ABCD_PID_EF12"};
    for (const char* serial : serials) {
        // A new tree for each serial lets every round use the same bus position and tty name.
        SysfsFixture sys;
        sys.addUsbDevice("1-1", instrument(serial));
        sys.addUsbTty("1-1", "ttyUSB0", "/dev/null");
        const std::vector<device_entry> ports = rescanned(DEVICE_COM);
        ASSERT_EQ(ports.size(), 1u) << serial;
        EXPECT_STREQ(ports[0].serial, serial);
        EXPECT_STREQ(ports[0].product, "TARNO analyser") << serial;
        EXPECT_STREQ(ports[0].vid, "abcd") << serial;
        EXPECT_EQ(ports[0].port_name, sys.portName("ttyUSB0")) << serial;
    }
}

TEST(SysfsDiscovery, DevicesWithTheSameIdsAndNoSerialEachKeepTheirOwnPort) {
    SysfsFixture sys;
    UsbDevice analyser = instrument("", "TARNO analyser");
    // Takes the serial away altogether, where the empty string passed above would still count as
    // one that is set. The modem is copied after this, so it has none either.
    analyser.serial.reset();
    UsbDevice modem = analyser;
    modem.product = "Modem";
    sys.addUsbDevice("1-1", analyser);
    sys.addUsbDevice("1-2", modem);
    // The modem's tty comes first in enumeration order.
    sys.addUsbTty("1-1", "ttyUSB1", "/dev/null");
    sys.addUsbTty("1-2", "ttyUSB0", "/dev/null");

    // Matched by IDs alone, ttyUSB0 would take the first device, the analyser, and the two names
    // would be swapped. The result follows the USB tree, so the analyser comes first although its
    // tty has the higher number.
    const std::vector<device_entry> ports = rescanned(DEVICE_COM);
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_STREQ(ports[0].product, "TARNO analyser");
    EXPECT_EQ(ports[0].port_name, sys.portName("ttyUSB1"));
    EXPECT_STREQ(ports[1].product, "Modem");
    EXPECT_EQ(ports[1].port_name, sys.portName("ttyUSB0"));
}

// ttyUSB1 is added first, yet ttyUSB0 gets the strings, so the order in which the fixture adds
// ports doesn't decide. The other port is still listed, but bare: one device's strings go to one
// entry only.
TEST(SysfsDiscovery, TheFirstOfTwoPortsOfOneDeviceTakesItsStrings) {
    SysfsFixture sys;
    sys.addUsbDevice("1-1", instrument("TS0007"));
    sys.addUsbTty("1-1", "ttyUSB1", "/dev/null", 1);
    sys.addUsbTty("1-1", "ttyUSB0", "/dev/null", 0);

    const std::vector<device_entry> ports = rescanned(DEVICE_COM);
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].port_name, sys.portName("ttyUSB0"));
    EXPECT_STREQ(ports[0].serial, "TS0007");
    EXPECT_EQ(ports[1].port_name, sys.portName("ttyUSB1"));
    EXPECT_STREQ(ports[1].serial, "");
    EXPECT_STREQ(ports[1].product, "");
    EXPECT_STREQ(ports[1].vid, "");
}

// ttyS0 is the port with hardware, ttyS1, added with 0, is the phantom, and tty1 is the console.
// Only the first of them is expected beside the USB port.
TEST(SysfsDiscovery, BuiltInPortsWithHardwareCountPhantomsAndConsolesDoNot) {
    SysfsFixture sys;
    sys.addBuiltInTty("ttyS0", 4, "/dev/null");
    sys.addBuiltInTty("ttyS1", 0, "/dev/null");
    sys.addVirtualTty("tty1");
    sys.addUsbDevice("1-1", instrument("TS0001"));
    sys.addUsbTty("1-1", "ttyUSB0", "/dev/null");

    const std::vector<device_entry> ports = rescanned(DEVICE_COM);
    // USB-backed ports first, then the rest in enumeration order.
    EXPECT_EQ(portNames(ports), (std::vector<std::string>{sys.portName("ttyUSB0"), sys.portName("ttyS0")}));
    EXPECT_STREQ(ports[1].vid, "");
    EXPECT_STREQ(ports[1].product, "");
}

// hidraw0 sits on a USB device and takes that device's manufacturer and product instead of its own
// HID name. hidraw1 has no USB device behind it, so its IDs come from the last four digits of each
// part of its HID ID, in lower case ("0000054C" gives "054c"), and its name has the comma
// replaced. hidraw2 can't be opened and is left out.
TEST(SysfsDiscovery, HidNodesAreRecordedWithTheirDevicesStrings) {
    SysfsFixture sys;
    UsbDevice receiver;
    receiver.vid = "046d";
    receiver.pid = "c52b";
    receiver.manufacturer = "Logitech";
    receiver.product = "USB Receiver";
    sys.addUsbDevice("1-1", receiver);
    sys.addHidraw("hidraw0", "1-1", "0003:0000046D:0000C52B", "Logitech USB Receiver", "");
    sys.addHidraw("hidraw1", "", "0005:0000054C:000005C4", "Wireless, Controller", "aa:bb");
    sys.addHidraw("hidraw2", "", "0003:00001234:00005678", "Cannot open", "", false);

    const std::vector<device_entry> hids = rescanned(DEVICE_HID);
    ASSERT_EQ(hids.size(), 2u);
    EXPECT_EQ(hids[0].port_name, sys.portName("hidraw0"));
    EXPECT_STREQ(hids[0].vid, "046d");
    EXPECT_STREQ(hids[0].pid, "c52b");
    EXPECT_STREQ(hids[0].manufacturer, "Logitech");
    EXPECT_STREQ(hids[0].product, "USB Receiver");
    EXPECT_EQ(hids[1].port_name, sys.portName("hidraw1"));
    EXPECT_STREQ(hids[1].vid, "054c");
    EXPECT_STREQ(hids[1].pid, "05c4");
    EXPECT_STREQ(hids[1].product, "Wireless  Controller");
    EXPECT_STREQ(hids[1].serial, "aa:bb");
    // A USB device without a serial port is not kept.
    EXPECT_TRUE(rescanned(DEVICE_USB).empty());
    // The HID nodes and the USB device must not turn up as serial ports either.
    EXPECT_TRUE(rescanned(DEVICE_COM).empty());
}

// A child whose standard output is a pipe, fully buffered, ends without
// flushing: the line is in the pipe only if the report flushed it.
TEST(SysfsDiscovery, TheErrorCodeLineReachesARedirectedOutputAtOnce) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // The child inherits a copy of the stdio buffers. Text still waiting in them could be written
    // a second time by the child, into the pipe.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        // Set explicitly, so that the test doesn't depend on how stdout was buffered in the
        // parent.
        std::setvbuf(stdout, nullptr, _IOFBF, 4096);
        report_walk_error(20);
        // exit would flush stdout and so hide a missing flush; it would also run the test
        // program's own exit handlers in the child.
        _exit(0);
    }
    // The parent has to give up its write end: while one is open, read never reports the end of
    // the data and the loop below would hang.
    close(pipeEnds[1]);
    std::string written;
    char block[64];
    // A read may return only part of the text, so blocks are appended until 0 marks the end, which
    // comes once the child has exited.
    for (ssize_t n; (n = read(pipeEnds[0], block, sizeof block)) > 0;)
        written.append(block, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    // Collects the child, so that no zombie process is left behind.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(written, "error_code = 20 \n");
}

// The failed USB pass doesn't stop the scan: the built-in port is still found. The output is
// compared whole, so a second report of the same error would fail the test.
TEST(SysfsDiscovery, AFailedUsbEnumerationPrintsItsErrorCodeOnce) {
    SysfsFixture sys;
    sys.addBuiltInTty("ttyS0", 4, "/dev/null");
    sys.breakUsbBus();
    testing::internal::CaptureStdout();
    const std::vector<device_entry> ports = rescanned(DEVICE_COM);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error_code = 20 \n");  // ENOTDIR
    EXPECT_EQ(portNames(ports), (std::vector<std::string>{sys.portName("ttyS0")}));
}

// A bus that is absent counts as no devices, not as an error, in contrast to the broken one above.
// The tty pass goes on as usual.
TEST(SysfsDiscovery, AMachineWithoutUsbPrintsNothing) {
    SysfsFixture sys;
    sys.removeUsbBus();
    sys.addBuiltInTty("ttyS0", 4, "/dev/null");
    testing::internal::CaptureStdout();
    const std::vector<device_entry> ports = rescanned(DEVICE_COM);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ports.size(), 1u);
}

// A port number belongs to a device for as long as successive rescans find it. Once a rescan has
// missed the device, its return counts as a new arrival, even with the same serial, position and
// tty name.
TEST(SysfsDiscovery, DevicesKeepTheirNumbersAcrossRescansAndGetNewOnesAfterLeaving) {
    SysfsFixture sys;
    sys.addUsbDevice("1-1", instrument("TS0001"));
    sys.addUsbDevice("1-2", instrument("TS0002"));
    sys.addUsbTty("1-1", "ttyUSB0", "/dev/null");
    sys.addUsbTty("1-2", "ttyUSB1", "/dev/null");
    const std::vector<device_entry> first = rescanned(DEVICE_COM);
    ASSERT_EQ(first.size(), 2u);
    // A second scan of an unchanged tree must not renumber the entry.
    EXPECT_EQ(rescanned(DEVICE_COM)[1].port_number, first[1].port_number);

    sys.removeUsbDevice("1-1");
    const std::vector<device_entry> without = rescanned(DEVICE_COM);
    ASSERT_EQ(without.size(), 1u);
    // The device that stayed moves from index 1 to index 0 but keeps its number, so the number
    // isn't derived from the place in the table.
    EXPECT_EQ(without[0].port_number, first[1].port_number);

    // Removing the device took its tty along, so both are added again.
    sys.addUsbDevice("1-1", instrument("TS0001"));
    sys.addUsbTty("1-1", "ttyUSB0", "/dev/null");
    const std::vector<device_entry> back = rescanned(DEVICE_COM);
    ASSERT_EQ(back.size(), 2u);
    // The table keeps the order of first sight.
    EXPECT_STREQ(back[0].serial, "TS0002");
    EXPECT_STREQ(back[1].serial, "TS0001");
    // Greater than the number of the device that stayed, which shows that the returning device
    // didn't get its old place in the count.
    EXPECT_GT(back[1].port_number, first[1].port_number);
}

// No fixture is set up, so what is found depends on the machine. Only properties that hold for any
// entry are checked, and an empty table passes as well.
TEST(SysfsDiscovery, ARescanOfTheRealSystemSucceeds) {
    device_rescan();
    for (const device_entry& e : test::deviceTableCopy()) {
        // DEVICE_USB is not among the kinds allowed: USB entries that no port has claimed must be
        // gone from the table after a rescan.
        EXPECT_TRUE(e.kind == DEVICE_COM || e.kind == DEVICE_HID);
        EXPECT_NE(e.port_name[0], '\0');
        EXPECT_FALSE(e.is_open);
    }
}

}  // namespace
}  // namespace tarno

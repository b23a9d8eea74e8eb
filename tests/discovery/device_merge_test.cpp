/*
 * Feeds made-up scan lists through the merge into a device table and checks which entries stay,
 * move, appear or go, after first checking the rule that says when two entries are the same
 * device. The fixture keeps the table, the number counter and the released ports from one merge to
 * the next, so a test is a series of scans whose order matters. Results are read as "name#number"
 * strings: the counter numbers entries as they are appended, so a new number on a known device
 * shows that its old entry was erased.
 */
#include "discovery/device_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarno {
namespace {

device_entry entry(int32_t kind, const char* product, const char* serial, const char* portName) {
    device_entry e;
    e.kind = kind;
    setField(e.product, product);
    setField(e.serial, serial);
    setField(e.port_name, portName);
    return e;
}

TEST(DeviceIdentity, SerialNumberOrElsePortNameDecides) {
    struct Case {
        device_entry a;
        device_entry b;
        bool same;
        const char* why;
    };
    const Case cases[] = {
        {entry(DEVICE_COM, "P", "S1", "/dev/a"), entry(DEVICE_COM, "P", "S1", "/dev/b"), true,
         "port name ignored"},
        {entry(DEVICE_COM, "P", "S1", "/dev/a"), entry(DEVICE_COM, "Q", "S1", "/dev/a"), false,
         "product differs"},
        {entry(DEVICE_COM, "P", "S1", "/dev/a"), entry(DEVICE_COM, "P", "s1", "/dev/a"), false,
         "serial case"},
        {entry(DEVICE_COM, "P", "S1", "/dev/a"), entry(DEVICE_HID, "P", "S1", "/dev/a"), false,
         "kind differs"},
        {entry(DEVICE_COM, "P", "", "/dev/a"), entry(DEVICE_COM, "Q", "", "/dev/a"), true, "no serial: port"},
        {entry(DEVICE_COM, "P", "", "/dev/a"), entry(DEVICE_COM, "P", "", "/dev/b"), false, "other port"},
        {entry(DEVICE_COM, "P", "", "/dev/a"), entry(DEVICE_COM, "P", "S1", "/dev/a"), false,
         "one has serial"},
        {entry(DEVICE_COM, "P", "S1", "/dev/a"), entry(DEVICE_COM, "P", "", "/dev/a"), false,
         "other has none"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(same_device(c.a, c.b), c.same) << c.why;
        // Both orders are tried because the answer must not depend on which entry is the scanned
        // one. A rule that looked at the serial number of its first argument alone would pass "one
        // has serial" in one order and fail it in the other.
        EXPECT_EQ(same_device(c.b, c.a), c.same) << c.why << " (reversed)";
    }
}

class MergeTest : public ::testing::Test {
protected:
    void merge(const std::vector<device_entry>& scan) { merge_scan_list(scan, table, next, released); }
    std::vector<std::string> ports() const {
        std::vector<std::string> names;
        for (const device_entry& e : table)
            names.push_back(e.port_name + std::string("#") + std::to_string(e.port_number));
        return names;
    }

    std::vector<device_entry> table;
    int32_t next = 0;
    std::vector<std::shared_ptr<OpenPort>> released;
};

TEST_F(MergeTest, KnownDevicesKeepTheirNumbersNewOnesAreAppendedGoneOnesErased) {
    const device_entry a = entry(DEVICE_COM, "P", "SA", "/dev/a");
    const device_entry b = entry(DEVICE_COM, "", "", "/dev/b");
    const device_entry c = entry(DEVICE_COM, "P", "SC", "/dev/c");
    const device_entry h = entry(DEVICE_HID, "H", "", "/dev/hidraw0");
    merge({a, b, h});
    EXPECT_EQ(ports(), (std::vector<std::string>{"/dev/a#0", "/dev/b#1", "/dev/hidraw0#2"}));

    // The scan comes in reverse order, yet a and b keep their places and numbers. The HID entry is
    // missing from it and goes, and c gets 3, as the freed 2 is not given out again.
    merge({c, b, a});
    EXPECT_EQ(ports(), (std::vector<std::string>{"/dev/a#0", "/dev/b#1", "/dev/c#3"}));
    EXPECT_EQ(next, 4);

    // Gone and back: a new number.
    merge({c});
    merge({c, a});
    EXPECT_EQ(ports(), (std::vector<std::string>{"/dev/c#3", "/dev/a#4"}));
    // None of the entries erased above held an open port, so there is nothing to hand over.
    EXPECT_TRUE(released.empty());
}

TEST_F(MergeTest, ADeviceScannedTwiceEntersOnce) {
    const device_entry a = entry(DEVICE_COM, "P", "SA", "/dev/a");
    merge({a, entry(DEVICE_COM, "P", "SA", "/dev/other")});
    EXPECT_EQ(ports(), (std::vector<std::string>{"/dev/a#0"}));
    // Now the device is already in the table. Its closed entry moves to /dev/x, the first
    // sighting, and /dev/y must neither move it again nor be appended as a second entry.
    merge({entry(DEVICE_COM, "P", "SA", "/dev/x"), entry(DEVICE_COM, "P", "SA", "/dev/y")});
    EXPECT_EQ(ports(), (std::vector<std::string>{"/dev/x#0"}));
}

TEST_F(MergeTest, AClosedEntryFollowsItsDeviceToAnotherPortAnOpenOneDoesNot) {
    merge({entry(DEVICE_COM, "P", "SA", "/dev/a"), entry(DEVICE_COM, "P", "SB", "/dev/b")});
    // Opening is imitated by setting the flag directly. SB then keeps /dev/b although the scan
    // shows it on /dev/y, while the closed SA moves on to /dev/x.
    table[1].is_open = 1;
    merge({entry(DEVICE_COM, "P", "SA", "/dev/x"), entry(DEVICE_COM, "P", "SB", "/dev/y")});
    EXPECT_EQ(ports(), (std::vector<std::string>{"/dev/x#0", "/dev/b#1"}));
    EXPECT_EQ(table[1].is_open, 1);
}

// A port that does nothing but count its closes.
class CountingPort : public OpenPort {
public:
    void close() override { ++closes; }
    int closes = 0;
};

TEST_F(MergeTest, AnErasedOpenEntryHandsItsPortOverForClosing) {
    merge({entry(DEVICE_COM, "P", "SA", "/dev/a"), entry(DEVICE_COM, "P", "SB", "/dev/b")});
    auto port = std::make_shared<CountingPort>();
    table[0].os_handle = port;
    table[0].is_open = 1;
    // SA is missing from this scan, so its open entry is erased. The handle must come out through
    // released, since the table no longer offers a way to reach the port and close it.
    merge({entry(DEVICE_COM, "P", "SB", "/dev/b")});
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].get(), port.get());
    EXPECT_EQ(ports(), (std::vector<std::string>{"/dev/b#1"}));
}

TEST_F(MergeTest, APortOpenedByNameStaysUntilAListedDeviceTakesItsNameWhileClosed) {
    device_entry named = entry(DEVICE_COM, "", "", "COM5");
    named.opened_by_name = true;
    // The number is drawn from the fixture's counter, as the merge does it, so the first device
    // appended later gets 1 and not a second 0.
    named.port_number = next++;
    table.push_back(named);
    struct Step {
        std::vector<device_entry> scan;
        int32_t isOpen;
        std::vector<std::string> after;
        const char* why;
    };
    // The steps share one table, so each starts from the result of the one before. COM3 takes 1
    // and leaves, the listed COM5 takes 2, leaves and comes back as 3, which at last replaces the
    // entry opened by name.
    const Step steps[] = {
        {{}, 0, {"COM5#0"}, "nothing listed: kept"},
        {{entry(DEVICE_COM, "P", "SA", "COM3")}, 0, {"COM5#0", "COM3#1"}, "another port listed: kept"},
        {{entry(DEVICE_COM, "P", "SB", "COM5")},
         1,
         {"COM5#0", "COM5#2"},
         "listed on its name while open: kept"},
        {{}, 1, {"COM5#0"}, "open, nothing listed: kept"},
        {{entry(DEVICE_COM, "P", "SB", "COM5")}, 0, {"COM5#3"}, "listed on its name while closed: replaced"},
    };
    for (const Step& step : steps) {
        for (device_entry& e : table) {
            // Listed entries stay closed and without a handle, so a scan that lacks them simply
            // drops them.
            if (e.opened_by_name) e.is_open = step.isOpen;
        }
        merge(step.scan);
        EXPECT_EQ(ports(), step.after) << step.why;
    }
    EXPECT_TRUE(released.empty());
}

}  // namespace
}  // namespace tarno

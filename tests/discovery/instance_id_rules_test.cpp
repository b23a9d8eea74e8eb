/*
 * Runs three text rules over tables of Windows instance IDs and friendly names: whether an ID
 * holds a serial number of the device itself, whether two IDs agree in vendor and product, and
 * which port name a friendly name contains. The rules see nothing but strings, so no device is
 * needed.
 */
#include "discovery/instance_id_rules.h"

#include <gtest/gtest.h>

namespace tarno {
namespace {

struct IdCase {
    const char* id;
    bool expected;
};

TEST(InstanceIdRules, TestACarriesOwnSerial) {
    const IdCase cases[] = {
        {"USB\\VID_1234&PID_5678\\A1B2C3", true},
        {"usb\\vid_1234&pid_5678\\a1b2c3", true},
        {"USB\\VID_1234&PID_5678\\A1B2C3\\extra", true},
        {"USB\\VID_1234&PID_5678&MI_00\\6&1A2B3C&0&0000", false},
        {"FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", false},
        {"ftdibus\\vid_0403&pid_6001\\A50285BI", false},
        {"USB\\VID_1234&PID_5678", false},
        {"ACPI\\PNP0501\\0", false},
        {"", false},
    };
    for (const IdCase& c : cases) EXPECT_EQ(carries_own_serial(c.id), c.expected) << c.id;
}

TEST(InstanceIdRules, TestBComparesVendorAndProductInAnyCase) {
    struct PairCase {
        const char* first;
        const char* second;
        bool expected;
    };
    // What follows the vendor and product does not count, so an interface ID matches the ID of its
    // whole device. An ID without both parts matches nothing, not even itself, as the ACPI pair
    // shows.
    const PairCase cases[] = {
        {"USB\\VID_1234&PID_5678&MI_00\\6&1A&0", "USB\\VID_1234&PID_5678\\A1B2C3", true},
        {"usb\\vid_abcd&pid_ef12\\x", "USB\\VID_ABCD&PID_EF12\\y", true},
        {"USB\\VID_1234&PID_5678\\A", "USB\\VID_1234&PID_5679\\A", false},
        {"USB\\VID_1235&PID_5678\\A", "USB\\VID_1234&PID_5678\\A", false},
        {"ACPI\\PNP0501\\0", "ACPI\\PNP0501\\0", false},
        {"USB\\VID_1234&PID_5678\\A", "", false},
    };
    for (const PairCase& c : cases) {
        EXPECT_EQ(same_vendor_and_product(c.first, c.second), c.expected) << c.first << " / " << c.second;
    }
}

TEST(InstanceIdRules, RuleCTakesThePortNameFromTheFriendlyName) {
    struct NameCase {
        const char* friendlyName;
        const char* portName;
    };
    // The first "COM" decides and must directly follow a "(", which is why "Modem COM-Port (COM4)"
    // gives nothing. The name ends at the ")", at the end of the text or after six characters, so
    // COM1234 is cut to COM123.
    const NameCase cases[] = {
        {"USB Serial Port (COM3)", "COM3"},
        {"USB Serial Device (COM12)", "COM12"},
        {"Prolific (COM123)", "COM123"},
        {"Long (COM1234)", "COM123"},
        {"Odd (COMx12)", "COMx12"},
        {"Modem COM-Port (COM4)", ""},
        {"Communications Port", ""},
        {"Port COM5", ""},
        {"Cut (COM", "COM"},
        {"", ""},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(port_name_from_friendly_name(c.friendlyName), c.portName) << c.friendlyName;
    }
}

}  // namespace
}  // namespace tarno

// TARNO_list outside simulation mode, on fixture trees and on this machine.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sysfs_fixture.h"
#include "tarno.h"

namespace tarno {
namespace {

using test::SysfsFixture;
using UsbDevice = SysfsFixture::UsbDevice;

// Checks the result code and text that TARNO_list gives for instruments on serial ports, mostly
// with a fixture tree of USB devices and ttys. A test attaches devices and ports to a SysfsFixture
// and then calls list(), which returns the code together with the whole buffer, so that the bytes
// after the text can be checked too. The order of these steps matters: a port seen by one call
// keeps its place ahead of ports attached before a later call.
struct Listed {
    int32_t result;
    std::vector<char> buffer;
    // Keeps the whole buffer, zeros included, where a string built from data() alone stops at the
    // first zero and needs one to be there.
    std::string text() const { return std::string(buffer.data(), buffer.size()); }
    bool allZero() const {
        for (char c : buffer) {
            if (c != '\0') return false;
        }
        return true;
    }
};

// Calls TARNO_list with a buffer of size bytes, prefilled with '#'.
Listed list(int32_t size) {
    // The fill shows which bytes the call wrote. A negative size would turn into a huge size_t and
    // make the vector throw, so refused sizes are tried on a plain array instead.
    Listed listed{0, std::vector<char>(static_cast<size_t>(size), '#')};
    listed.result = TARNO_list(listed.buffer.data(), size);
    return listed;
}

UsbDevice device(const std::string& serial, const std::string& product) {
    UsbDevice d;
    d.product = product;
    d.serial = serial;
    return d;
}

TEST(TarnoList, ListsAnInstrumentWithItsSerialAndDescription) {
    SysfsFixture sys;
    UsbDevice analyser = device("TS0007", "TARNO analyser");
    analyser.manufacturer = "";
    sys.addUsbDevice("1-1", analyser);
    sys.addUsbTty("1-1", "ttyUSB0", "/dev/null");

    const Listed listed = list(300);
    EXPECT_EQ(listed.result, 1);
    // After the serial and a comma come vendor, product id, product text, manufacturer, port and
    // COM; the empty manufacturer leaves two ampersands side by side.
    const std::string expected = "TS0007,abcd&ef12&TARNO analyser&&" + sys.portName("ttyUSB0") + "&COM";
    EXPECT_EQ(std::string(listed.buffer.data()), expected);
    EXPECT_EQ(listed.text(), expected + std::string(300 - expected.size(), '\0'));
}

TEST(TarnoList, ListsOnlyInstrumentsInTheOrderFirstSeen) {
    SysfsFixture sys;
    sys.addUsbDevice("1-2", device("TS0002", "Tarno"));
    sys.addUsbTty("1-2", "ttyUSB0", "/dev/null");
    // Makes TS0002 known before the others are attached, so it must stay first although 1-1 sorts
    // before 1-2.
    ASSERT_EQ(list(300).result, 1);

    // A serial shorter than 4 characters: listed under its port name.
    UsbDevice maker = device("ab", "Gas sensor");
    // Only the manufacturer names the product here, and in lower case.
    maker.manufacturer = "tarno GmbH";
    sys.addUsbDevice("1-1", maker);
    sys.addUsbDevice("1-3", device("OTHER1", "Modem"));
    sys.addUsbTty("1-1", "ttyUSB1", "/dev/null");
    sys.addUsbTty("1-3", "ttyACM0", "/dev/null");
    sys.addBuiltInTty("ttyS0", 4, "/dev/null");

    const Listed listed = list(400);
    EXPECT_EQ(listed.result, 2);
    EXPECT_EQ(std::string(listed.buffer.data()),
              "TS0002,abcd&ef12&Tarno&&" + sys.portName("ttyUSB0") + "&COM," + sys.portName("ttyUSB1") +
                  ",abcd&ef12&Gas sensor&tarno GmbH&" + sys.portName("ttyUSB1") + "&COM");
}

TEST(TarnoList, ASerialNumberNamingTheProductListsOnlyItsOwnPair) {
    SysfsFixture sys;
    // A bare port seen first, so that its description comes right before the
    // instruments' serial numbers in the raw text.
    sys.addBuiltInTty("ttyS0", 4, "/dev/null");
    ASSERT_EQ(list(300).result, 0);
    sys.addUsbDevice("1-1", device("TARNO0042", "TARNO analyser"));
    sys.addUsbDevice("1-2", device("TARNO0043", "Gas sensor"));  // only its serial names it
    sys.addUsbDevice("1-3", device("TARNO0044", "TARNO analyser"));
    sys.addUsbTty("1-1", "ttyUSB0", "/dev/null");
    sys.addUsbTty("1-2", "ttyUSB1", "/dev/null");
    sys.addUsbTty("1-3", "ttyUSB2", "/dev/null");

    const Listed listed = list(600);
    // All three serials contain TARNO but only two descriptions do, so counting matches in the raw
    // text would give too many.
    EXPECT_EQ(listed.result, 2);
    EXPECT_EQ(std::string(listed.buffer.data()),
              "TARNO0042,abcd&ef12&TARNO analyser&&" + sys.portName("ttyUSB0") +
                  "&COM,TARNO0044,abcd&ef12&TARNO analyser&&" + sys.portName("ttyUSB2") + "&COM");
}

TEST(TarnoList, NoInstrumentGivesZeroAndAZeroedBuffer) {
    SysfsFixture sys;
    const Listed none = list(64);  // only a virtual console: no serial port at all
    EXPECT_EQ(none.result, 0);
    EXPECT_TRUE(none.allZero());

    sys.addBuiltInTty("ttyS0", 4, "/dev/null");
    sys.addUsbDevice("1-1", device("OTHER1", "Modem"));
    sys.addUsbTty("1-1", "ttyACM0", "/dev/null");
    const Listed noInstrument = list(64);
    EXPECT_EQ(noInstrument.result, 0);
    EXPECT_TRUE(noInstrument.allZero());
}

TEST(TarnoList, RefusesANullOrTooSmallBufferUntouched) {
    SysfsFixture sys;
    EXPECT_EQ(TARNO_list(nullptr, 100), -1);
    // Each size is below the array's four bytes, so a write of up to four bytes stays inside it
    // and shows as a lost '#'.
    for (int32_t size : {3, 0, -5}) {
        char buffer[4] = {'#', '#', '#', '#'};
        EXPECT_EQ(TARNO_list(buffer, size), -1) << size;
        EXPECT_EQ(std::string(buffer, 4), "####") << size;
    }
}

TEST(TarnoList, ATextLongerThanTheBufferGivesMinusThreeAndAnExactFitHasNoTerminator) {
    SysfsFixture sys;
    sys.addUsbDevice("1-1", device("TS0001", "TARNO"));
    sys.addUsbDevice("1-2", device("TS0002", "TARNO"));
    sys.addUsbTty("1-1", "ttyUSB0", "/dev/null");
    sys.addUsbTty("1-2", "ttyUSB1", "/dev/null");
    const std::string text = "TS0001,abcd&ef12&TARNO&&" + sys.portName("ttyUSB0") +
                             "&COM,TS0002,abcd&ef12&TARNO&&" + sys.portName("ttyUSB1") + "&COM";
    const int32_t size = static_cast<int32_t>(text.size());

    // The text fills the buffer to its last byte, so it must be compared by length; reading it as
    // a C string would run past the end.
    const Listed exact = list(size);
    EXPECT_EQ(exact.result, 2);
    EXPECT_EQ(exact.text(), text);

    // One pair would fit, but the list does not.
    const Listed tooSmall = list(size - 1);
    EXPECT_EQ(tooSmall.result, -3);
    EXPECT_TRUE(tooSmall.allZero());
}

TEST(TarnoList, RunsOnThisMachinesRealSystem) {
    // No fixture is set up, so the count depends on what is attached and only its sign can be
    // checked.
    const Listed listed = list(4096);
    EXPECT_GE(listed.result, 0);
    if (listed.result == 0) {
        EXPECT_TRUE(listed.allZero());
    }
}

}  // namespace
}  // namespace tarno

/*
 * Follows the device list text through its stages: table entries are written as comma-separated
 * records into an area of fixed size, and the pairs that name the product are then picked out of
 * such text. The last test covers the cleaning of descriptor texts, which keeps "," and "&" out of
 * them; the records use these two as separators.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/descriptor_text.h"
#include "discovery/device_list_text.h"

namespace tarno {
namespace {

device_entry port(const char* serial, const char* portName, const char* product, int32_t kind = DEVICE_COM) {
    device_entry e;
    e.kind = kind;
    setField(e.vid, "abcd");
    setField(e.pid, "ef12");
    setField(e.serial, serial);
    setField(e.port_name, portName);
    setField(e.product, product);
    setField(e.manufacturer, "Maker");
    return e;
}

std::string rawText(const std::vector<device_entry>& table, size_t capacity, int32_t& records) {
    // The area is eight bytes longer than the capacity passed on, all zero. A write that runs over
    // the capacity changes the byte checked below instead of foreign memory, and the string still
    // finds an end.
    std::vector<char> area(capacity + 8, '\0');
    records = write_list_text(table, area.data(), capacity, DEVICE_COM);
    EXPECT_EQ(area[capacity], '\0');
    return std::string(area.data());
}

TEST(ListText, OneRecordPerPortWithTheSerialOrElseThePortAsIdentifier) {
    const std::vector<device_entry> table = {
        port("TS0007", "/dev/ttyUSB0", "TARNO analyser"),
        port("HID1", "/dev/hidraw0", "TARNO hid", DEVICE_HID),
        port("abc", "/dev/ttyUSB1", "Other"),
        port("", "/dev/ttyS0", ""),
    };
    int32_t records = 0;
    // The HID entry is left out because COM ports are asked for. The serial number "abc" is not
    // used as an identifier although it is not empty, so that record starts with its port name,
    // like the one without a serial number.
    EXPECT_EQ(rawText(table, 51200, records),
              "TS0007,abcd&ef12&TARNO analyser&Maker&/dev/ttyUSB0&COM,"
              "/dev/ttyUSB1,abcd&ef12&Other&Maker&/dev/ttyUSB1&COM,"
              "/dev/ttyS0,abcd&ef12&&Maker&/dev/ttyS0&COM,");
    EXPECT_EQ(records, 3);
}

TEST(ListText, APieceIsWrittenOnlyWhileItLeavesRoomForTheTerminator) {
    const std::vector<device_entry> table = {port("TS0007", "/dev/a", "TARNO"),
                                             port("TS0008", "/dev/b", "TARNO")};
    const std::string first = "TS0007,abcd&ef12&TARNO&Maker&/dev/a&COM,";
    struct Case {
        size_t capacity;
        std::string text;
        int32_t records;
    };
    // The first record has 40 characters. With capacity 40 its last "," would leave no byte for
    // the terminator and is dropped; 41 holds the record and nothing of the second, and 47 also
    // holds the six characters of "TS0008". A record counts once it is begun, so capacities 3 and
    // 0 still report 1 with no text.
    const Case cases[] = {
        {first.size(), first.substr(0, first.size() - 1), 1},  // the closing "," would fill it
        {first.size() + 1, first, 2},                          // the second begins, its identifier cut
        {first.size() + 7, first + "TS0008", 2},
        {3, "", 1},
        {0, "", 1},
    };
    for (const Case& c : cases) {
        int32_t records = 0;
        EXPECT_EQ(rawText(table, c.capacity, records), c.text) << c.capacity;
        EXPECT_EQ(records, c.records) << c.capacity;
    }
}

TEST(ListText, SelectsThePairsWhoseDescriptionNamesTheProduct) {
    struct Case {
        const char* raw;
        const char* list;
        int32_t pairs;
    };
    // The text alternates between identifier and description, split at ",". Chosen pairs are
    // joined by "," without one at the end, and the product is found in any letter case.
    const Case cases[] = {
        {"TS0007,abcd&ef12&TARNO analyser&&COM3&COM,", "TS0007,abcd&ef12&TARNO analyser&&COM3&COM", 1},
        {"A1234,v&p&Tarno&&p1&COM,B1234,v&p&Other&&p2&COM,C1234,v&p&x&taRNO Inc&p3&COM,",
         "A1234,v&p&Tarno&&p1&COM,C1234,v&p&x&taRNO Inc&p3&COM", 2},
        {"/dev/ttyS0,&&&&/dev/ttyS0&COM,", "", 0},
        // Identifiers are never tested: a serial number naming the product
        // neither lists a device nor pairs with the description before it.
        {"TARNO1,v&p&x&&p1&COM,TARNO2,v&p&y&&p2&COM,", "", 0},
        {"/dev/ttyS0,&&&&/dev/ttyS0&COM,TARNO0042,abcd&ef12&TARNO analyser&&p1&COM,",
         "TARNO0042,abcd&ef12&TARNO analyser&&p1&COM", 1},
        {"/dev/ttyS0,&&&&/dev/ttyS0&COM,TARNO0042,v&p&Tarno&&p1&COM,TARNO0043,v&p&Tarno&&p2&COM,",
         "TARNO0042,v&p&Tarno&&p1&COM,TARNO0043,v&p&Tarno&&p2&COM", 2},
        // Nor are the port name and the kind word.
        {"/dev/tarno0,v&p&x&y&/dev/tarno0&COM,", "", 0},
        // A record cut short still counts when its description names it.
        {"TS0007,abcd&ef12&TAR", "", 0},
        {"TS0007,abcd&ef12&TARNO", "TS0007,abcd&ef12&TARNO", 1},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        // The old content must be gone even when no pair is chosen, so the list does not start
        // empty.
        std::string list = "stale";
        EXPECT_EQ(select_instruments(c.raw, list), c.pairs) << c.raw;
        EXPECT_EQ(list, c.list) << c.raw;
    }
}

TEST(ListText, OnlyTheProductAndManufacturerTextsOfADescriptionCount) {
    struct Case {
        const char* description;
        bool names;
    };
    // The third and fourth of the fields between "&" are searched, each for itself. A text without
    // any "&" is all first field, so a bare "tarno" does not count.
    const Case cases[] = {
        {"abcd&ef12&TARNO analyser&&COM3&COM", true},
        {"abcd&ef12&&taRNO Inc&COM3&COM", true},
        {"abcd&ef12&Gas sensor&Mervalin&COM3&COM", false},
        {"tarn&o123&x&y&/dev/tarno&TARNO", false},  // vid, pid, port and kind word
        {"&&&&/dev/ttyS0&COM", false},
        {"abcd&ef12&xTARNOx", true},  // a record cut short in its product text
        {"tarno", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(names_the_product(c.description), c.names) << c.description;
}

TEST(DescriptorText, SeparatorsBecomeSpacesAndLongTextsAreCut) {
    // Each separator becomes one space, so the space already behind the comma makes two.
    EXPECT_EQ(descriptor_text("TARNO, gas & dust", 126, 254), "TARNO  gas   dust");
    // The second argument limits characters and the third bytes; here the 126 characters are
    // reached first.
    EXPECT_EQ(descriptor_text(std::string(300, 'x'), 126, 254), std::string(126, 'x'));
    // Two-byte characters: 126 of them would need 252 bytes, so all fit; but
    // never half a character.
    const std::string umlauts = std::string(200, 'a') + "\xc3\xa4\xc3\xa4\xc3\xa4";
    // The 200 letters and one umlaut take 202 bytes. A second umlaut would need 204, so the last
    // of the 203 bytes stays unused.
    EXPECT_EQ(descriptor_text(umlauts, 1000, 203), std::string(200, 'a') + "\xc3\xa4");
    EXPECT_EQ(descriptor_text("", 126, 254), "");
}

}  // namespace
}  // namespace tarno

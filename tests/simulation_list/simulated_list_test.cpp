// TARNO_list in simulation mode. Simulation mode lasts for the whole process,
// so these tests live in an executable of their own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/device_rescan.h"
#include "tarno.h"

namespace tarno {
namespace {

// Commas separate the instruments and ampersands the fields after the serial number.
const std::string kList =
    "TS0001,0x40&0x60&Tarno&Mervalin&Com1&COM,TS0002,0x57&0x3c&Tarno&Mervalin&Com2&COM,"
    "TS0003,0x17&0x35&Tarno&Mervalin&Com3&COM";

class SimulatedList : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite.
    static void SetUpTestSuite() { TARNO_Init(1); }
};

TEST_F(SimulatedList, GivesTheThreeSimulatedInstrumentsWithoutARescan) {
    // The sizes below are built around this length, so a changed list fails here first.
    ASSERT_EQ(kList.size(), 122u);
    const uint64_t rescans = rescan_count();
    struct Case {
        int32_t size;
        std::string expected;
    };
    // 122 bytes hold the list exactly, with no terminating zero. One byte less gives only zeros,
    // never a cut list, and spare room is zero-filled.
    const Case cases[] = {
        {200, kList + std::string(200 - 122, '\0')},
        {122, kList},
        {121, std::string(121, '\0')},
        {100, std::string(100, '\0')},
        {3, std::string(3, '\0')},
    };
    for (const Case& c : cases) {
        // Four marker bytes behind the stated size reveal a write past it.
        std::vector<char> buffer(static_cast<size_t>(c.size) + 4, '#');
        EXPECT_EQ(TARNO_list(buffer.data(), c.size), 3) << c.size;
        EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(c.size)), c.expected) << c.size;
        EXPECT_EQ(std::string(buffer.data() + c.size, 4), "####") << c.size;
    }
    EXPECT_EQ(rescan_count(), rescans);
}

TEST_F(SimulatedList, WritesNothingForANullBufferOrANonPositiveSize) {
    // The count of instruments is returned even when nothing can be written.
    EXPECT_EQ(TARNO_list(nullptr, 200), 3);
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(TARNO_list(buffer, 0), 3);
    EXPECT_EQ(TARNO_list(buffer, -1), 3);
    EXPECT_EQ(std::string(buffer, 4), "####");
}

}  // namespace
}  // namespace tarno

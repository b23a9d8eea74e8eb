// The simulated instrument's state behind its replies: periphery and data
// values, the process-wide network settings, and independence of two
// instruments.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "simulator_probe.h"

namespace tarno::test {
namespace {

// Sends text commands to simulated instruments through SimulatorProbe and compares the replies
// with exact expected texts. Values that vary from one reply to the next are looked up in lists
// that measuredTexts builds, so both the number and its printed form have to match. PeripheryBands
// and checkPeriphery carry this for the periphery line, and Conversion holds rows of command,
// query and stored text for the network settings. Those settings belong to the process and outlive
// a probe, so each test writes them before reading them, whereas purge, scan, warm-up and fetch
// count belong to one instrument.
bool oneOf(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

struct PeripheryBands {
    std::vector<std::string> pressure = measuredTexts(6, 719.8, 41, 100);
    std::vector<std::string> idleFlow = measuredTexts(6, -0.1, 201, 1000);
    std::vector<std::string> purgeFlow = measuredTexts(6, 999, 201, 100);
    std::vector<std::string> humidity = measuredTexts(6, 19980, 41, 1);
};

// Checks one periphery line against the bands; returns its flow text.
std::string checkPeriphery(const std::string& reply, const PeripheryBands& bands, bool purging) {
    // The order is part of the check, because the indexes used below (4 pressure, 5 flow, 10
    // humidity) are positions in this list.
    const char* const keys[] = {"State",       "counter_sweep", "timestamp",  "setpoint_f",
                                "P_Pr_CTL",    "S_Flow_CTL",    "T_Flow_CTL", "T_Laser_TEC",
                                "I_laser_TEC", "T_Tube_TEC",    "AH_ADM",     "T_ADM"};
    const std::vector<std::string> fields = fieldsOf(reply);
    EXPECT_EQ(fields.size(), 12u) << reply;
    // EXPECT_EQ records a failure but goes on, so this return keeps the fixed indexes below from
    // running past the end of a short reply.
    if (fields.size() != 12) return "";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The added "=" makes it cover the whole key: "StateX=0" would not pass for "State".
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(fields[i].rfind(std::string(keys[i]) + "=", 0), 0u) << fields[i];
    const std::vector<std::string> values = fieldValues(reply);
    // The first three fields print as whole numbers and the remaining fixed ones with six
    // decimals, so "0" and "0.000000" are not interchangeable here.
    for (size_t zero : {0, 1, 2}) EXPECT_EQ(values[zero], "0") << keys[zero];
    for (size_t zero : {3, 6, 7, 8, 9, 11}) EXPECT_EQ(values[zero], "0.000000") << keys[zero];
    EXPECT_TRUE(oneOf(bands.pressure, values[4])) << values[4];
    EXPECT_TRUE(oneOf(purging ? bands.purgeFlow : bands.idleFlow, values[5])) << values[5];
    EXPECT_TRUE(oneOf(bands.humidity, values[10])) << values[10];
    // The flow text goes back to the caller, which can then tell whether repeated lines differ.
    return values[5];
}

// The steps run on one probe, so each starts from the state the step before it left. Purging is
// switched on again before each command expected to end it; otherwise the idle band would prove
// nothing about that command.
TEST(SimulatorState, PeripheryFlowFollowsPurgeAndIdle) {
    const PeripheryBands bands;
    SimulatorProbe probe;
    struct Step {
        // Null stands for no command, so the first step checks the state straight after
        // construction.
        const char* command;
        bool purging;
    };
    // "MEASure:ONPEak" measures (mode 1): only purging moves the flow band.
    const Step steps[] = {{nullptr, false},
                          {"SENSor:PURGe 1,2,3", true},
                          {"SENSor:DONTpurge", false},
                          {"SENSor:PURGe 1,2,3", true},
                          {"MEASure:IDLE", false},
                          {"SENSor:PURGe 1,2,3", true},
                          {"MEASure:STOP", false},
                          {"MEASure:ONPEak 1,0.500,2.000,3,4.250,5,6,7,8,9.875", false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command ? step.command : "after construction");
        if (step.command) {
            ASSERT_EQ(probe.ask(step.command), "OK");
        }
        // A new set for each step: a flow that varied in an earlier step cannot hide one that
        // stays fixed in this step.
        std::set<std::string> flows;
        for (int i = 0; i < 20; ++i) {
            const std::optional<std::string> reply = probe.ask("MEASure:PERIphery?");
            ASSERT_TRUE(reply.has_value());
            flows.insert(checkPeriphery(*reply, bands, step.purging));
        }
        // Each line is a fresh draw.
        EXPECT_GT(flows.size(), 1u);
    }
}

TEST(SimulatorState, DataLineFieldsLieInTheirBands) {
    SpeedUp speed(100);
    SimulatorProbe probe;
    const std::vector<std::string> field14 = measuredTexts(3, 1.79, 210, 1000);
    const std::vector<std::string> field15 = measuredTexts(3, 399.9, 21, 100);
    const std::vector<std::string> field16 = measuredTexts(3, 19.5, 101, 100);
    const std::vector<std::string> field21 = measuredTexts(3, 19980, 41, 1);
    const std::vector<std::string> field22 = measuredTexts(6, 15, 100, 10);
    std::set<std::string> distinct;
    for (int fetch = 1; fetch <= 10; ++fetch) {
        const std::optional<std::string> reply = probe.ask("MEASure:FETChdata?");
        ASSERT_TRUE(reply.has_value());
        const std::vector<std::string> values = fieldValues(*reply);
        ASSERT_EQ(values.size(), 26u) << *reply;
        EXPECT_EQ(values[0], "0");
        EXPECT_EQ(values[1], std::to_string(fetch));
        for (size_t zero : {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 18, 19, 20})
            EXPECT_EQ(values[zero], "0");
        EXPECT_TRUE(oneOf(field14, values[14])) << values[14];
        EXPECT_TRUE(oneOf(field15, values[15])) << values[15];
        EXPECT_TRUE(oneOf(field16, values[16])) << values[16];
        EXPECT_TRUE(oneOf(field21, values[21])) << values[21];
        EXPECT_TRUE(oneOf(field22, values[22])) << values[22];
        EXPECT_EQ(values[23], "1");
        EXPECT_EQ(values[24], "1");
        EXPECT_EQ(values[25], "1");
        distinct.insert(values[16]);
    }
    EXPECT_GT(distinct.size(), 1u);
}

// One row of a settings test: the command must be answered "OK", and the query sent after it must
// return exactly the reply text.
struct Conversion {
    const char* command;
    const char* query;
    const char* reply;
};

TEST(SimulatorState, NetworkSettingsConvertCommas) {
    const Conversion cases[] = {
        {"SYSTem:NEWIp 10,0,0,5,24", "SYSTem:IP?", "10.0.0.5/24"},
        {"SYSTem:NEWIp 192,168,1,20,24", "SYSTem:IP?", "192.168.1.20/24"},
        {"SYSTem:NEWIp 10,0,0,5", "SYSTem:IP?", "10.0.0/5"},
        {"SYSTem:NEWIp 10.0.0.5/24", "SYSTem:IP?", "10.0.0.5/24"},  // no comma: stored unchanged
        {"SYSTem:NEWIp ,", "SYSTem:IP?", "/"},
        {"SYSTem:NEWIp", "SYSTem:IP?", ""},
        {"SYSTem:NEWGw 10,0,0,1", "SYSTem:GW?", "10.0.0.1"},
        {"SYSTem:NEWGw 10.0.0.254", "SYSTem:GW?", "10.0.0.254"},
        {"SYSTem:NEWDns 8,8,4,4", "SYSTem:DNS?", "8.8.4.4"},
        {"SYSTem:NEWDns 1,1,1,1,", "SYSTem:DNS?", "1.1.1.1."},
    };
    SimulatorProbe probe;
    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(probe.ask(c.command), "OK");
        // The reply is optional, and an absent one never equals a string. The row expecting ""
        // thus demands an answered empty line, not silence.
        EXPECT_EQ(probe.ask(c.query), std::string(c.reply));
    }
}

TEST(SimulatorState, DhcpReadsALeadingDecimalAndKeepsItsValueOtherwise) {
    // Row order matters: the rejected inputs expect the 5 stored by the last accepted row. Leading
    // spaces and a sign are read and digits end at the first other character, so "  -7xyz" gives
    // -7. A number outside int32 is refused whole, not clamped: 2147483648 is one above the
    // maximum and leaves 5.
    const Conversion cases[] = {
        {"SYSTem:NEWDhcp 1", "SYSTem:DHCP?", "1"},
        {"SYSTem:NEWDhcp   -7xyz", "SYSTem:DHCP?", "-7"},
        {"SYSTem:NEWDhcp +3", "SYSTem:DHCP?", "3"},
        {"SYSTem:NEWDhcp 0012", "SYSTem:DHCP?", "12"},
        {"SYSTem:NEWDhcp -2147483648", "SYSTem:DHCP?", "-2147483648"},
        {"SYSTem:NEWDhcp 2147483647", "SYSTem:DHCP?", "2147483647"},
        {"SYSTem:NEWDhcp 5", "SYSTem:DHCP?", "5"},
        // Not a decimal int32: answered, value kept.
        {"SYSTem:NEWDhcp abc", "SYSTem:DHCP?", "5"},
        {"SYSTem:NEWDhcp -", "SYSTem:DHCP?", "5"},
        {"SYSTem:NEWDhcp", "SYSTem:DHCP?", "5"},
        {"SYSTem:NEWDhcp 2147483648", "SYSTem:DHCP?", "5"},
        {"SYSTem:NEWDhcp -2147483649", "SYSTem:DHCP?", "5"},
        {"SYSTem:NEWDhcp 99999999999999999999", "SYSTem:DHCP?", "5"},
    };
    SimulatorProbe probe;
    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(probe.ask(c.command), "OK");
        EXPECT_EQ(probe.ask(c.query), std::string(c.reply));
    }
}

TEST(SimulatorState, NetworkSettingsAreSharedByEverySimulatorOfTheProcess) {
    {
        // The inner block destroys this probe before the next one is built, so the values read
        // below cannot come from a living instrument's own members.
        SimulatorProbe earlier;
        ASSERT_EQ(earlier.ask("SYSTem:NEWIp 10,1,2,3,16"), "OK");
        ASSERT_EQ(earlier.ask("SYSTem:NEWGw 10,1,0,1"), "OK");
        ASSERT_EQ(earlier.ask("SYSTem:NEWDns 10,1,0,2"), "OK");
        ASSERT_EQ(earlier.ask("SYSTem:NEWDhcp 1"), "OK");
    }
    SimulatorProbe later;
    EXPECT_EQ(later.ask("SYSTem:IP?"), "10.1.2.3/16");
    EXPECT_EQ(later.ask("SYSTem:GW?"), "10.1.0.1");
    EXPECT_EQ(later.ask("SYSTem:DNS?"), "10.1.0.2");
    EXPECT_EQ(later.ask("SYSTem:DHCP?"), "1");
    // A live one sees a change made through another at once.
    SimulatorProbe other;
    ASSERT_EQ(other.ask("SYSTem:NEWIp 172,16,0,9,12"), "OK");
    EXPECT_EQ(later.ask("SYSTem:IP?"), "172.16.0.9/12");
    // The configuration key "IP" has nothing to do with them.
    EXPECT_EQ(later.ask("SYSTem:CONFig? IP"), "10.10.13.197");
}

// Only the first instrument is given a scan, a purge and a warm-up skip, and the second must still
// answer like a new one. The clock runs at normal speed, so the ten-second scan is still going
// when its completion is asked for.
TEST(SimulatorState, TwoSimulatorsKeepTheirOwnState) {
    SimulatorProbe first;
    SimulatorProbe second;
    const PeripheryBands bands;
    ASSERT_EQ(first.ask("MEASure:QTFScan 1.000,2.000,3.000,4.000,5.000,6.000,7.000,8.000,9"), "OK");
    ASSERT_EQ(first.ask("SENSor:PURGe 1,2,3"), "OK");
    ASSERT_EQ(first.ask("SENSor:SKIPwarmup"), "OK");
    // This uses up fetch number 1 of the first instrument, which is why its last fetch below must
    // read 2 while the second's reads 1.
    ASSERT_EQ(first.ask("MEASure:FETChdata?").has_value(), true);
    EXPECT_EQ(first.ask("MEASure:COMPlete?"), "0");
    EXPECT_EQ(second.ask("MEASure:COMPlete?"), "1");
    // A missing reply becomes an empty text, which then fails the field count inside
    // checkPeriphery.
    checkPeriphery(first.ask("MEASure:PERIphery?").value_or(""), bands, true);
    checkPeriphery(second.ask("MEASure:PERIphery?").value_or(""), bands, false);
    EXPECT_LE(std::stoi(first.ask("SYSTem:WARMup?").value_or("99")), 1);
    EXPECT_GE(std::stoi(second.ask("SYSTem:WARMup?").value_or("-1")), 10);
    // Each counts its own fetches.
    EXPECT_EQ(fieldValues(second.ask("MEASure:FETChdata?").value_or("")).at(1), "1");
    EXPECT_EQ(fieldValues(first.ask("MEASure:FETChdata?").value_or("")).at(1), "2");
}

}  // namespace
}  // namespace tarno::test

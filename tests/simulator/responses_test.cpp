// The simulated instrument's command table: which lines it recognises and
// what it answers, the prefix test, and the configuration table.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "simulator/config_table.h"
#include "simulator_probe.h"

namespace tarno::test {
namespace {

constexpr const char* kInformation =
    "serial_number=TS0001,production_string=redpitaya_LockIN,manufacture_string=20210916-abc,"
    "firmware_revision=Merv_rp_20220406,hardware_revision=Hardware001,calibration_date=04/06/2022,"
    "connection_status=Ethnet,warm_up_status=NO";

struct FixedReply {
    const char* line;
    const char* reply;
};

// One line for every row whose reply does not depend on time or chance, in
// table order, as the host sends them.
const FixedReply kFixedReplies[] = {
    {"MEASure:IDLE", "OK"},
    {"MEASURE:QFIT?", "f_center=12500,FWH=0,Q=2100"},
    {"MEASure:TECLaser?", "a=20,a=0"},
    {"MEASure:COMPlete?", "1"},
    {"SENSor:DONTpurge", "OK"},
    {"SENSor:STOPlaser", "OK"},
    {"SYSTEM:Open 2", "OK"},
    {"xSYSTEM:Openx", "OK"},
    {"SYSTEM:Close", "OK"},
    {"SYSTEM:Info?", kInformation},
    {"MEASure:STOP", "OK"},
    {"SENSor:SKIPwarmup", "OK"},
    {"SYSTem:CONFig? laserlimit", "200"},
    {"SYSTem:TOKEn 7", "OK"},
    {"SENSor:STARtlaser 1.500", "OK"},
    {"SENSor:HEATenable 1", "OK"},
    {"MEASure:QTFScan 1.000,2.500,3.250,4.000,5.500,6.000,7.750,8.000,9", "OK"},
    {"SENSor:PUMPspeed 4294967295", "OK"},
    {"SENSor:PURGe 1,2,3", "OK"},
    {"SENSor:SETPressure 700.000", "OK"},
    {"SENSor:SETFlow 20.000000", "OK"},
    {"MEASure:ONPEak 1,0.500,2.000,3,4.250,5,6,7,8,9.875", "OK"},
    {"MEASure:PEAKsweep 1.500,2.500,3,4,5,6.000,7.000,8.000,9.000,10", "OK"},
    {"MEASure:TRACkpeak? 5", "dc_setpoint_peak=110,signal_peak=10"},
    {"MEASure:SWITchpeak 2", "OK"},
    {"SYSTem:AUTOrange 1", "OK"},
    {"SYSTem:NEWIp 192,168,0,2,22", "OK"},
    {"SYSTem:NEWGw 192,168,0,1", "OK"},
    {"SYSTem:NEWDns 192,168,0,1", "OK"},
    {"SYSTem:NEWDhcp 0", "OK"},
    {"SYSTem:IP?", "192.168.0.2/22"},
    {"SYSTem:GW?", "192.168.0.1"},
    {"SYSTem:DNS?", "192.168.0.1"},
    {"SYSTem:DHCP?", "0"},
    // Arguments of the acknowledging prefix rows are not looked at.
    {"SYSTem:TOKEn", "OK"},
    {"SENSor:PUMPspeed not a number", "OK"},
    {"MEASure:TRACkpeak?", "dc_setpoint_peak=110,signal_peak=10"},
};

TEST(SimulatorResponses, EveryFixedRowAnswersItsReply) {
    SimulatorProbe probe;
    for (const FixedReply& row : kFixedReplies) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(probe.ask(row.line), std::string(row.reply));
    }
    EXPECT_TRUE(probe.nothingPending());
}

TEST(SimulatorResponses, LinesOutsideTheTableGetNoReply) {
    const char* const lines[] = {
        // Commands of the host that the simulator leaves unanswered.
        "MEASure:ISDAta?", "MEASure:TCP:OPEN", "MEASure:TCP:CLOSE", "MEASure:TECAdm?", "MEASure:TECTube?",
        "MEASure:SWEEPlaser 1.000000,2.000000,3,4.000000,5,6.000000,7,8.000000,9.000000,10.000000,-11",
        "SYSTem:STATus?",
        // Exact rows compare every byte, letter case and length included.
        "measure:idle", "MEASure:IDLE ", "MEASure:Idle", "SYSTEM:info?", "SYSTem:IP? ",
        // "SYSTEM:Open" must occur whole.
        "SYSTEM:Ope", "SYSTEM:open 2",
        // Short lines and the empty line match the configuration prefix with
        // an empty key.
        "", "S", "SYSTem:CONFig?",
        // Configuration keys are compared exactly.
        "SYSTem:CONFig? LaserLimit", "SYSTem:CONFig? laserlimit ", "SYSTem:CONFig? laser",
        "SYSTem:CONFig? ip", "SYSTem:CONFig? Limit_H2O", "SYSTem:CONFig?  laserlimit"};
    SimulatorProbe probe;
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(probe.unanswered(line));
    }
}

TEST(SimulatorResponses, PrefixTestSkipsItsLastByteAndOneByteAfterIt) {
    struct Case {
        const char* line;
        bool matches;
        const char* argument;
    };
    const Case cases[] = {
        {"SYSTem:CONFig? laserlimit", true, "laserlimit"},
        // The prefix's last byte is not compared, and the argument starts
        // two bytes after the common length, whatever stands there.
        {"SYSTem:CONFig laserlimit", true, "aserlimit"},
        {"SYSTem:CONFigX laserlimit", true, "laserlimit"},
        {"SYSTem:CONFig?,a,b", true, "a,b"},  // whatever byte follows is skipped
        {"SYSTem:CONFig?", true, ""},
        {"SYSTem:CONFig?x", true, ""},
        {"SYSTem:CONFig?xy", true, "y"},
        {"SYSTem:CON", true, ""},  // the beginning of the prefix
        {"", true, ""},
        {"SYSTem:CONFiX? a", false, ""},
        {"SYSTem:config? a", false, ""},
        {"XYSTem:CONFig? a", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string_view argument = "untouched";
        EXPECT_EQ(simulator::match_prefix(c.line, "SYSTem:CONFig?", argument), c.matches);
        if (c.matches) {
            EXPECT_EQ(argument, c.argument);
        }
    }
}

TEST(SimulatorResponses, PrefixRowsTakeTheirArgumentAfterOneSkippedByte) {
    SimulatorProbe probe;
    EXPECT_EQ(probe.ask("SYSTem:CONFig_ laserlimit"), "200");
    EXPECT_EQ(probe.ask("SYSTem:CONFig -laserlimit"), "200");
    EXPECT_EQ(probe.ask("SYSTem:CONFig?_speed"), "50");
}

TEST(SimulatorConfiguration, TableHoldsSeventyThreeDistinctKeysEachAnswered) {
    ASSERT_EQ(config_entry_count(), 73u);
    std::set<std::string_view> keys;
    SimulatorProbe probe;
    for (size_t i = 0; i < config_entry_count(); ++i) {
        const config_entry& entry = config_entries()[i];
        SCOPED_TRACE(std::string(entry.key));
        EXPECT_TRUE(keys.insert(entry.key).second) << "key listed twice";
        EXPECT_EQ(probe.ask("SYSTem:CONFig? " + std::string(entry.key)), std::string(entry.value));
    }
}

TEST(SimulatorConfiguration, KnownValues) {
    const FixedReply cases[] = {
        {"laserlimit", "200"},        {"ModulationCoeff", "0.2"},  {"IP", "10.10.13.197"},
        {"Limit_H20", "100"},         {"Limit_H2O_high", "30000"}, {"Limit_H2O_low", "500"},
        {"f_0_O2", "15232.4"},        {"resolution_fine", "0.05"}, {"XValue_track", "0"},
        {"Meas_LaserSetHigh", "110"}, {"alpha_2", "0.07"},         {"heat", "0"},
    };
    for (const FixedReply& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(config_value(c.line), std::optional<std::string_view>(c.reply));
    }
    EXPECT_EQ(config_value(""), std::nullopt);
    EXPECT_EQ(config_value("Limit_H2O"), std::nullopt);
    EXPECT_EQ(config_value("Xvalue_track"), std::nullopt);
}

}  // namespace
}  // namespace tarno::test

// Every instrument function: its command text, the reply it accepts and
// where the result lands, its failure prefix, and a null handle.

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "instrument_fixture.h"
#include "simulator/simulator_probe.h"
#include "support/instrument_functions.h"
#include "support/library_test.h"
#include "support/loopback_peer.h"

namespace tarno::test {
namespace {

// Checks the instrument functions from one table. Each row holds a call, the command line it must
// send, a reply it accepts, a check of what that reply delivers and the prefix of its failure
// texts. The tests loop over the table and give each call a fresh Storage, which supplies argument
// records and receives results. Some run over the fixture's scripted transport, where the reply is
// set before the call, some over a loopback TCP peer, and one puts the command lines to the
// simulator. Error texts queue up outside the handle, so a test that expects them takes them after
// each row, before the next adds its own.
struct Storage {
    // No accepted reply in the table delivers -77 (they give 1, 0 and -1), so a call that returns
    // RESULT_OK without writing its result fails the row's check.
    int32_t integer = -77;
    float first = -77, second = -77;
    // Eight bytes longer than the capacity the header names, and zeroed, so the string comparisons
    // find an end even when a call has written nothing.
    char text[TARNO_TEXT_CAPACITY + 8] = {};
    FetchDataRecord data{};
    PeripheryRecord periphery{};
    QfitRecord qfit{};
    TrackPeakRecord track{};
    InfoRecord info{};
    // The parameter values within a record all differ, so two swapped fields change the command
    // text. The fractions are exact in binary, so they print without rounding: 7.75 becomes 7.750.
    QtfScanParams qtfScan{1, 2.5f, 3.25f, 4, 5.5f, 6, 7.75f, 8, 9};
    // The text shows each field's type: p2, p3, p5 and p10 print with three decimals, the others
    // as integers, so p3 = 2 reads 2.000 and p4 = 3 reads 3.
    OnPeakParams onPeak{1, 0.5f, 2, 3, 4.25f, 5, 6, 7, 8, 9.875f};
    PeakSweepParams peakSweep{1.5f, 2.5f, 3, 4, 5, 6, 7, 8, 9, 10};
    // Floats in this command print with six decimals, not three. The negative last value shows
    // that the sign is kept.
    SweepLaserParams sweepLaser{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -11};
};

// Twenty fields share the key v and land in values by position, so the last one, 19.5, is
// values[19]. The timestamp does not fit in 32 bits. The x field between status and aux must not
// end up in auxStatus, which takes the 2.
const std::string kDataLine =
    "state=run,counter=7,timestamp=1234567890123,v=0,v=1,v=2,v=3,v=4,v=5,v=6,v=7,v=8,v=9,v=10,v=11,v=12,v=13,"
    "v=14,v=15,v=16,v=17,v=18,v=19.5,status=1,x=1,aux=2";
// The order differs from the record's: AH_ADM is next to last here but is declared before
// T_Flow_CTL. Filling the record by position would put 7 into AH_ADM instead of 20000.
const std::string kPeripheryLine =
    "State=0,counter_sweep=3,timestamp=4,setpoint_f=5,P_Pr_CTL=720,S_Flow_CTL=6,T_Flow_CTL=7,T_Laser_TEC=8,"
    "I_laser_TEC=9,T_Tube_TEC=10,AH_ADM=20000,T_ADM=11";
const std::string kInfoLine =
    "serial_number=TS0001,production_string=p,manufacture_string=m,firmware_revision=f,hardware_revision=h,"
    "calibration_date=04/06/2022,connection_status=Ethnet,warm_up_status=NO";

// Used by the rows whose whole result is the return code, which the tests check themselves.
bool isOk(const Storage&) {
    return true;
}  // nothing to deliver

// The two function pointers take lambdas without captures only, so whatever a call needs or
// delivers has to go through Storage. The text serves both as the expected line and, in the TCP
// test, as the key that finds the reply, so it must be unique. The default refusedReply suits the
// functions that refuse ERROR; a function that accepts it must bring its own, as Status does.
struct Row {
    const char* function;
    int32_t (*call)(TARNO_HANDLE, Storage&);
    std::string text;                   // the command line sent
    std::string acceptedReply;          // a reply the function accepts
    bool (*delivered)(const Storage&);  // the accepted reply reached the caller's storage
    std::string word;                   // the failure prefix before the suffix
    std::string refusedReply = "ERROR";
};

// Rows stand in the order of the header's functions, so a new function needs its row at the same
// place. In the rows that accept OK, the failure prefix is the full command line with its
// arguments, except for SweepLaser, which uses a short word. Prefixes need not be unique:
// IsCompleted and GetDHCPStatus share Complete, and the three TEC functions share TEC. Arguments
// are chosen to show the formatting: 12.3456 is sent as 12.346 by SetPressure, while SetFlow sends
// 20 as 20.000000.
std::vector<Row> catalogue() {
    return {
        {"Idle", [](TARNO_HANDLE h, Storage&) { return TARNO_Idle(h); }, "MEASure:IDLE", "OK", isOk,
         "MEASure:IDLE"},
        {"IsData", [](TARNO_HANDLE h, Storage& s) { return TARNO_IsData(h, &s.integer); }, "MEASure:ISDAta?",
         " 1", [](const Storage& s) { return s.integer == 1; }, "IsData"},
        {"FetchData", [](TARNO_HANDLE h, Storage& s) { return TARNO_FetchData(h, &s.data); },
         "MEASure:FETChdata?", kDataLine,
         [](const Storage& s) {
             // Checks a text, an integer, a 64-bit value, the last array element and the last
             // field, so a shift anywhere along the line shows. 19.5 is exact in a float and can
             // be compared with ==.
             return std::strcmp(s.data.state, "run") == 0 && s.data.counter == 7 &&
                    s.data.timestamp == 1234567890123 && s.data.values[19] == 19.5f && s.data.auxStatus == 2;
         },
         "FetchData"},
        {"TCP_Open", [](TARNO_HANDLE h, Storage&) { return TARNO_TCP_Open(h); }, "MEASure:TCP:OPEN", "OK",
         isOk, "MEASure:TCP:OPEN"},
        {"TCP_Close", [](TARNO_HANDLE h, Storage&) { return TARNO_TCP_Close(h); }, "MEASure:TCP:CLOSE", "OK",
         isOk, "MEASure:TCP:CLOSE"},
        {"Periphery", [](TARNO_HANDLE h, Storage& s) { return TARNO_Periphery(h, &s.periphery); },
         "MEASure:PERIphery?", kPeripheryLine,
         [](const Storage& s) { return s.periphery.AH_ADM == 20000 && s.periphery.T_ADM == 11; },
         "Periphery"},
        {"QTFScan", [](TARNO_HANDLE h, Storage& s) { return TARNO_QTFScan(h, &s.qtfScan); },
         "MEASure:QTFScan 1.000,2.500,3.250,4.000,5.500,6.000,7.750,8.000,9", "OK", isOk,
         "MEASure:QTFScan 1.000,2.500,3.250,4.000,5.500,6.000,7.750,8.000,9"},
        {"IsCompleted", [](TARNO_HANDLE h, Storage& s) { return TARNO_IsCompleted(h, &s.integer); },
         "MEASure:COMPlete?", "0", [](const Storage& s) { return s.integer == 0; }, "Complete"},
        {"QFIT", [](TARNO_HANDLE h, Storage& s) { return TARNO_QFIT(h, &s.qfit); }, "MEASURE:QFIT?",
         "f_center=12500,FWH=0,Q=2100",
         [](const Storage& s) { return s.qfit.f_center == 12500 && s.qfit.FWH == 0 && s.qfit.Q == 2100; },
         "QFit"},
        {"OnPeak", [](TARNO_HANDLE h, Storage& s) { return TARNO_OnPeak(h, &s.onPeak); },
         "MEASure:ONPEak 1,0.500,2.000,3,4.250,5,6,7,8,9.875", "OK", isOk,
         "MEASure:ONPEak 1,0.500,2.000,3,4.250,5,6,7,8,9.875"},
        {"SwitchPeak", [](TARNO_HANDLE h, Storage&) { return TARNO_SwitchPeak(h, 0); },
         "MEASure:SWITchpeak 0", "OK", isOk, "MEASure:SWITchpeak 0"},
        {"AutoRange", [](TARNO_HANDLE h, Storage&) { return TARNO_AutoRange(h, -3); }, "SYSTem:AUTOrange -3",
         "OK", isOk, "SYSTem:AUTOrange -3"},
        {"SweepLaser", [](TARNO_HANDLE h, Storage& s) { return TARNO_SweepLaser(h, &s.sweepLaser); },
         "MEASure:SWEEPlaser 1.000000,2.000000,3,4.000000,5,6.000000,7,8.000000,9.000000,10.000000,-11", "OK",
         isOk, "SweepLaser"},
        {"SetPressure", [](TARNO_HANDLE h, Storage&) { return TARNO_SetPressure(h, 12.3456f); },
         "SENSor:SETPressure 12.346", "OK", isOk, "SENSor:SETPressure 12.346"},
        {"SetFlow", [](TARNO_HANDLE h, Storage&) { return TARNO_SetFlow(h, 20); }, "SENSor:SETFlow 20.000000",
         "OK", isOk, "SENSor:SETFlow 20.000000"},
        {"TEC_Laser", [](TARNO_HANDLE h, Storage& s) { return TARNO_TEC_Laser(h, &s.first, &s.second); },
         "MEASure:TECLaser?", "a=20,a=-0.5",
         [](const Storage& s) { return s.first == 20 && s.second == -0.5f; }, "TEC"},
        {"TEC_Adm", [](TARNO_HANDLE h, Storage& s) { return TARNO_TEC_Adm(h, &s.first, &s.second); },
         "MEASure:TECAdm?", "a=21,a=0.25",
         [](const Storage& s) { return s.first == 21 && s.second == 0.25f; }, "TEC"},
        {"TEC_Tube", [](TARNO_HANDLE h, Storage& s) { return TARNO_TEC_Tube(h, &s.first, &s.second); },
         "MEASure:TECTube?", "a=20.5,a=-0.25",
         [](const Storage& s) { return s.first == 20.5f && s.second == -0.25f; }, "TEC"},
        {"GetIPAddress", [](TARNO_HANDLE h, Storage& s) { return TARNO_GetIPAddress(h, s.text); },
         "SYSTem:IP?", "192.168.0.2",
         [](const Storage& s) { return std::strcmp(s.text, "192.168.0.2") == 0; }, "SYSTem:IP?"},
        {"SetIPAddress", [](TARNO_HANDLE h, Storage&) { return TARNO_SetIPAddress(h, "10.0.0.9"); },
         "SYSTem:NEWIp 10.0.0.9", "OK", isOk, "SYSTem:NEWIp 10.0.0.9"},
        {"GetIPGateway", [](TARNO_HANDLE h, Storage& s) { return TARNO_GetIPGateway(h, s.text); },
         "SYSTem:GW?", "10.0.0.1", [](const Storage& s) { return std::strcmp(s.text, "10.0.0.1") == 0; },
         "SYSTem:GW?"},
        {"SetIPGateway", [](TARNO_HANDLE h, Storage&) { return TARNO_SetIPGateway(h, "10.0.0.1"); },
         "SYSTem:NEWGw 10.0.0.1", "OK", isOk, "SYSTem:NEWGw 10.0.0.1"},
        {"GetIPDNS", [](TARNO_HANDLE h, Storage& s) { return TARNO_GetIPDNS(h, s.text); }, "SYSTem:DNS?",
         "8.8.8.8", [](const Storage& s) { return std::strcmp(s.text, "8.8.8.8") == 0; }, "SYSTem:DNS?"},
        {"SetIPDNS", [](TARNO_HANDLE h, Storage&) { return TARNO_SetIPDNS(h, "8.8.4.4"); },
         "SYSTem:NEWDns 8.8.4.4", "OK", isOk, "SYSTem:NEWDns 8.8.4.4"},
        {"GetDHCPStatus", [](TARNO_HANDLE h, Storage& s) { return TARNO_GetDHCPStatus(h, &s.integer); },
         "SYSTem:DHCP?", "1", [](const Storage& s) { return s.integer == 1; }, "Complete"},
        {"SetDHCPStatus", [](TARNO_HANDLE h, Storage&) { return TARNO_SetDHCPStatus(h, 1); },
         "SYSTem:NEWDhcp 1", "OK", isOk, "SYSTem:NEWDhcp 1"},
        {"StartPurge", [](TARNO_HANDLE h, Storage&) { return TARNO_StartPurge(h, 1000, 700, -5); },
         "SENSor:PURGe 1000,700,-5", "OK", isOk, "SENSor:PURGe 1000,700,-5"},
        {"StopPurge", [](TARNO_HANDLE h, Storage&) { return TARNO_StopPurge(h); }, "SENSor:DONTpurge", "OK",
         isOk, "SENSor:DONTpurge"},
        {"Open", [](TARNO_HANDLE h, Storage&) { return TARNO_Open(h); }, "SYSTEM:Open 2", "OK", isOk,
         "SYSTEM:Open 2"},
        {"Token", [](TARNO_HANDLE h, Storage&) { return TARNO_Token(h, 4711); }, "SYSTem:TOKEn 4711", "OK",
         isOk, "SYSTem:TOKEn 4711"},
        {"Close", [](TARNO_HANDLE h, Storage&) { return TARNO_Close(h); }, "SYSTEM:Close", "OK", isOk,
         "SYSTEM:Close"},
        {"Info", [](TARNO_HANDLE h, Storage& s) { return TARNO_Info(h, &s.info); }, "SYSTEM:Info?", kInfoLine,
         [](const Storage& s) {
             // The first and the last field of the line: if the second is right, the fields
             // between were counted correctly.
             return std::strcmp(s.info.serial_number, "TS0001") == 0 &&
                    std::strcmp(s.info.warm_up_status, "NO") == 0;
         },
         "Info"},
        {"Status", [](TARNO_HANDLE h, Storage& s) { return TARNO_Status(h, s.text); }, "SYSTem:STATus?",
         "ERROR", [](const Storage& s) { return std::memcmp(s.text, "ERROR", 6) == 0; }, "Status",
         std::string(TARNO_TEXT_CAPACITY + 1, 'x')},
        {"StartLaser", [](TARNO_HANDLE h, Storage&) { return TARNO_StartLaser(h, 1.5f); },
         "SENSor:STARtlaser 1.500", "OK", isOk, "SENSor:STARtlaser 1.500"},
        {"StopLaser", [](TARNO_HANDLE h, Storage&) { return TARNO_StopLaser(h); }, "SENSor:STOPlaser", "OK",
         isOk, "SENSor:STOPlaser"},
        {"SetPumpSpeed", [](TARNO_HANDLE h, Storage&) { return TARNO_SetPumpSpeed(h, 100); },
         "SENSor:PUMPspeed 100", "OK", isOk, "SENSor:PUMPspeed 100"},
        {"HeatEnable", [](TARNO_HANDLE h, Storage&) { return TARNO_HeatEnable(h, 1); }, "SENSor:HEATenable 1",
         "OK", isOk, "SENSor:HEATenable 1"},
        {"WarmUp", [](TARNO_HANDLE h, Storage& s) { return TARNO_WarmUp(h, &s.integer); }, "SYSTem:WARMup?",
         "-1", [](const Storage& s) { return s.integer == -1; }, "Warmup"},
        {"GetConfig", [](TARNO_HANDLE h, Storage& s) { return TARNO_GetConfig(h, "laserlimit", s.text); },
         "SYSTem:CONFig? laserlimit", "200", [](const Storage& s) { return std::strcmp(s.text, "200") == 0; },
         "GetConfig"},
        {"PeakSweep", [](TARNO_HANDLE h, Storage& s) { return TARNO_PeakSweep(h, &s.peakSweep); },
         "MEASure:PEAKsweep 1.500,2.500,3,4,5,6.000,7.000,8.000,9.000,10", "OK", isOk,
         "MEASure:PEAKsweep 1.500,2.500,3,4,5,6.000,7.000,8.000,9.000,10"},
        {"TrackPeak", [](TARNO_HANDLE h, Storage& s) { return TARNO_TrackPeak(h, -12, &s.track); },
         "MEASure:TRACkpeak? -12", "dc_setpoint_peak=110,signal_peak=10",
         [](const Storage& s) { return s.track.dc_setpoint_peak == 110 && s.track.signal_peak == 10; },
         "TrackPeak"},
        {"Stop", [](TARNO_HANDLE h, Storage&) { return TARNO_Stop(h); }, "MEASure:STOP", "OK", isOk,
         "MEASure:STOP"},
        {"SkipWarmup", [](TARNO_HANDLE h, Storage&) { return TARNO_SkipWarmup(h); }, "SENSor:SKIPwarmup",
         "OK", isOk, "SENSor:SKIPwarmup"},
    };
}

// The header's instrument functions, from the list generated from it.
constexpr size_t kFunctions = std::size(kInstrumentFunctions);

using CatalogueTest = InstrumentTest;

// Comparing whole vectors catches a missing, repeated, extra or misplaced row at once. The other
// tests rely on this when they take kFunctions as the number of rows.
TEST(Catalogue, HasEveryFunctionOnceInTheHeadersOrder) {
    std::vector<std::string> functions;
    for (const Row& row : catalogue()) functions.push_back(std::string("TARNO_") + row.function);
    EXPECT_EQ(functions,
              std::vector<std::string>(std::begin(kInstrumentFunctions), std::end(kInstrumentFunctions)));
}

// A command missing from the simulator's table would end every simulated
// call with the reply time-out; these are left unanswered on purpose (see
// README.md, "Scenarios: faults on purpose").
TEST(Catalogue, TheSimulatorAnswersEveryCommandButThoseItLeavesUnanswered) {
    // Holds the names as the rows spell them, without the TARNO_ prefix. A misspelt name would
    // match no row, and the row it was meant for would fail.
    const std::set<std::string> unanswered = {"IsData",   "TCP_Open",   "TCP_Close", "TEC_Adm",
                                              "TEC_Tube", "SweepLaser", "Status"};
    for (const Row& row : catalogue()) {
        SCOPED_TRACE(row.function);
        SimulatorProbe probe;
        // The probe tells silence by the marker line it sends next; the marker
        // command itself is simply asked.
        const bool silent =
            row.text == kMarkerCommand ? !probe.ask(row.text).has_value() : probe.unanswered(row.text);
        // Works in both directions: a command that falls silent fails, and so does a listed one
        // that starts to be answered, which keeps the list up to date.
        EXPECT_EQ(silent, unanswered.count(row.function) == 1);
    }
}

// All rows run over one handle's transport, one after the other, so each call must also leave the
// connection fit for the next.
TEST_F(CatalogueTest, EverySendsItsTextAndDeliversTheAcceptedReply) {
    for (const Row& row : catalogue()) {
        SCOPED_TRACE(row.function);
        Storage storage;
        reply = row.acceptedReply;
        EXPECT_EQ(row.call(handle(), storage), RESULT_OK);
        EXPECT_EQ(lastLine(), row.text);
        EXPECT_TRUE(row.delivered(storage));
        EXPECT_TRUE(takeAllErrors().empty());
    }
    // The transport lasts for the whole test, so its writes add up over the rows. A command sent
    // twice, or split into more writes, breaks the count even though lastLine() would still match.
    EXPECT_EQ(transport.writes().size(), 2 * kFunctions);  // each text, then its CR LF
}

// The queued text is prefix, suffix and the reply as received. For Idle it reads "MEASure:IDLE
// command execute failed. Received message is: ERROR". Comparing with a one-element vector also
// rules out a second text.
TEST_F(CatalogueTest, EveryRefusalQueuesOneTextWithTheFunctionsPrefix) {
    for (const Row& row : catalogue()) {
        SCOPED_TRACE(row.function);
        Storage storage;
        // For Status this is one character more than TARNO_TEXT_CAPACITY, since it would accept
        // ERROR as a normal status. The error text still carries that long reply in full.
        reply = row.refusedReply;
        EXPECT_EQ(row.call(handle(), storage), RESULT_REJECTED);
        EXPECT_EQ(takeAllErrors(), std::vector<std::string>{row.word + kSuffix + row.refusedReply});
    }
}

// A reply line cut at the line limit is refused with the same word as the
// function's other refusals.
TEST_F(CatalogueTest, EveryReplyTooLongIsRefusedWithTheFunctionsPrefix) {
    for (const Row& row : catalogue()) {
        SCOPED_TRACE(row.function);
        Storage storage;
        // One byte over the line limit, the shortest reply that is cut. The text expected below
        // ends with its own suffix and does not repeat the reply.
        reply = std::string(kMaxLineBytes + 1, 'y');
        EXPECT_EQ(row.call(handle(), storage), RESULT_REJECTED);
        EXPECT_EQ(takeAllErrors(), std::vector<std::string>{row.word + std::string(kReplyTooLongSuffix)});
    }
}

// The rows never ask the fixture for its handle, so any line found on the transport or text in the
// queue would come from a call that went on despite the null. Both pile up over the loop, so one
// look after it covers every row.
TEST_F(CatalogueTest, EveryGivenANullHandleFailsAtOnceWithoutText) {
    for (const Row& row : catalogue()) {
        SCOPED_TRACE(row.function);
        Storage storage;
        EXPECT_EQ(row.call(nullptr, storage), RESULT_FAILED);
    }
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(takeAllErrors().empty());
}

// The write fails before any reply can arrive, so the call has nothing to deliver, and its error
// text is the bare code without the function's prefix.
TEST_F(CatalogueTest, AFailedExchangeWritesNothingToTheCallersStorage) {
    transport.failWrites(-10054);
    for (const Row& row : catalogue()) {
        SCOPED_TRACE(row.function);
        Storage storage;
        // The record starts zeroed, so a call that merely cleared it would go unnoticed; the
        // pattern makes such a write visible.
        std::memset(&storage.data, 0x5a, sizeof storage.data);
        Storage before;
        // Copied as bytes rather than assigned, because memcmp below also compares the padding
        // between fields, which an assignment need not copy. This needs Storage to stay trivially
        // copyable: a std::string member would break it.
        std::memcpy(&before, &storage, sizeof storage);
        EXPECT_EQ(row.call(handle(), storage), RESULT_FAILED);
        // Covers the parameter records too, so a call that changed its own input would also fail.
        EXPECT_EQ(std::memcmp(&storage, &before, sizeof storage), 0);
        EXPECT_EQ(takeAllErrors(), std::vector<std::string>{"-10054"});
    }
}

// The same calls through a TCP handle: on the wire, each command is its text
// and CR LF, byte for byte, in call order, with nothing in between.
using CatalogueOverTcpTest = LibraryTest;

TEST_F(CatalogueOverTcpTest, EveryPutsExactlyItsTextAndCrLfOnTheWire) {
    // Declared before the peer, and so destroyed after it: the script's lambda keeps a reference
    // to this map for as long as the peer may answer.
    std::map<std::string, std::string> replies;  // read-only once the peer runs
    for (const Row& row : catalogue()) replies[row.text] = row.acceptedReply;
    // With a shared text, the later row's reply would replace the earlier one's and the map would
    // come out smaller.
    ASSERT_EQ(replies.size(), kFunctions);  // every text is distinct
    PeerScript script;
    script.respond = [&replies](const std::string& line) {
        const auto found = replies.find(line);
        // An unknown line is answered as well, so a wrong command shows up as a failed check
        // without waiting for the reply time-out.
        return found == replies.end() ? std::string("unexpected line\r\n") : found->second + "\r\n";
    };
    LoopbackPeer peer(script);
    const TARNO_HANDLE handle = TARNO_open_socket("127.0.0.1", peer.port());
    ASSERT_NE(handle, nullptr);
    std::string expected;
    for (const Row& row : catalogue()) {
        SCOPED_TRACE(row.function);
        Storage storage;
        EXPECT_EQ(row.call(handle, storage), RESULT_OK);
        EXPECT_TRUE(row.delivered(storage));
        // Gathered in call order and compared as one string at the end, so an extra byte between
        // two commands fails the test as well as a wrong one within them.
        expected += row.text + "\r\n";
    }
    TARNO_close_handle(handle);
    EXPECT_EQ(peer.received(), expected);
    EXPECT_TRUE(takeAllErrors().empty());
}

// Texts around the lengths where a line is sent in one piece or in parts
// (512 and 1024 bytes with the command word) reach the wire unchanged.
TEST_F(CatalogueOverTcpTest, LongTextArgumentsReachTheWireUnchanged) {
    PeerScript script;
    script.respond = LoopbackPeer::answerEvery("OK\r\n");
    LoopbackPeer peer(script);
    const TARNO_HANDLE handle = TARNO_open_socket("127.0.0.1", peer.port());
    ASSERT_NE(handle, nullptr);
    // Thirteen bytes with the trailing space. They count towards the length of the line, hence the
    // subtractions below.
    const std::string word = "SYSTem:NEWIp ";
    std::string expected;
    // With the word included, the lines are 511, 512, 513, 1024 and 1025 bytes long before CR LF:
    // 512 - 13 gives a text of 499 characters. A single character and 70000 cover the two ends.
    // The first element is spelt size_t{1} because all elements of the list must have the same
    // type.
    for (size_t length : {size_t{1}, 511 - word.size(), 512 - word.size(), 513 - word.size(),
                          1024 - word.size(), 1025 - word.size(), size_t{70000}}) {
        SCOPED_TRACE(length);
        std::string text(length, 'a');
        // The alphabet repeats every 26 characters, which does not divide 512 or 1024, so parts of
        // those sizes start at different letters (offset 512 holds an s) and a swapped or repeated
        // part is noticed.
        for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
        // None of these texts is an IP address: the function passes its argument on as it is, and
        // the reply alone decides the result.
        EXPECT_EQ(TARNO_SetIPAddress(handle, text.c_str()), RESULT_OK);
        expected += word + text + "\r\n";
    }
    TARNO_close_handle(handle);
    EXPECT_EQ(peer.received(), expected);
    EXPECT_TRUE(takeAllErrors().empty());
}

}  // namespace
}  // namespace tarno::test

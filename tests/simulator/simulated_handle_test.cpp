// Simulation mode through the exported functions: handles from both open
// functions, the procedure flows an application drives, the records the
// simulated replies fill, and what the simulator leaves unanswered.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "api/instrument_call.h"
#include "simulator/config_table.h"
#include "simulator_probe.h"
#include "support/error_texts.h"
#include "support/handles.h"
#include "tarno.h"

namespace tarno::test {
namespace {

constexpr int32_t kFast = 10;
// One simulated second under kFast, 1 s / 10 = 100 ms. A procedure of ten simulated seconds is
// therefore expected to last 10 * kStep, one real second.
constexpr std::chrono::nanoseconds kStep = std::chrono::nanoseconds(std::chrono::seconds(1)) / kFast;

// Owns one simulated handle for a scope and closes it even when a failed ASSERT leaves the test
// early. Copying is deleted because two owners would close the same handle twice.
class SimulatedHandle {
public:
    SimulatedHandle() : handle(TARNO_open_socket("192.0.2.1", 5025)) {}
    ~SimulatedHandle() { TARNO_close_handle(handle); }
    SimulatedHandle(const SimulatedHandle&) = delete;
    SimulatedHandle& operator=(const SimulatedHandle&) = delete;
    // Implicit on purpose, so that the object can be passed straight to the exported functions.
    // The caller must keep it alive while the handle is in use.
    operator TARNO_HANDLE() const { return handle; }

    TARNO_HANDLE handle;
};

class SimulationModeTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. Simulation mode has to be on before a test
    // opens a handle.
    static void SetUpTestSuite() { TARNO_Init(1); }
    // Drops texts left by earlier calls, so that a test which compares the whole list of errors
    // sees just its own.
    void SetUp() override { takeAllErrors(); }
    void TearDown() override { takeAllErrors(); }
};

// Polls TARNO_IsCompleted until it yields 1; every earlier value is 0 and
// the 1 comes no earlier than duration after start.
void expectCompletesAfter(TARNO_HANDLE handle, Clock::time_point start, std::chrono::nanoseconds duration) {
    std::vector<int32_t> values;
    // Bounds the polling so that a procedure which never completes fails the test rather than
    // hanging it. For a duration of 1 s the limit is 3 s + 10 s = 13 s.
    const Clock::time_point deadline = Clock::now() + duration * 3 + 10s;
    int32_t completed = -1;
    while (Clock::now() < deadline) {
        // A failed ASSERT returns from this helper alone; the calling test carries on with its
        // next statement.
        ASSERT_EQ(TARNO_IsCompleted(handle, &completed), RESULT_OK);
        values.push_back(completed);
        if (completed == 1) break;
        // Polls about twenty times over the expected run, every 50 ms for a duration of 1 s, so
        // that several answers arrive while the procedure is still under way.
        std::this_thread::sleep_for(duration / 20);
    }
    ASSERT_EQ(completed, 1);
    // Holds only if the caller took start before sending the command. Taken afterwards, it would
    // make a correct procedure look too short.
    EXPECT_GE(Clock::now() - start, duration);
    // Demands at least one answer before the final 1. With a single answer the loop below would
    // have nothing to check and a procedure that completed at once could slip through.
    ASSERT_GE(values.size(), 2u);
    for (size_t i = 0; i + 1 < values.size(); ++i) EXPECT_EQ(values[i], 0) << "answer " << i;
}

// No expectation in the tests below is worked out from these parameters; the simulated results
// they check are fixed numbers.
const QtfScanParams kScan = {1, 2.5f, 3.25f, 4, 5.5f, 6, 7.75f, 8, 9};
const PeakSweepParams kSweep = {1.5f, 2.5f, 3, 4, 5, 6, 7, 8, 9, 10};
const OnPeakParams kOnPeak = {1, 0.5f, 2, 3, 4.25f, 5, 6, 7, 8, 9.875f};

TEST_F(SimulationModeTest, BothOpenFunctionsGiveWorkingIndependentHandles) {
    TARNO_HANDLE bySerial = TARNO_open_sn("no such instrument");
    TARNO_HANDLE bySocket = TARNO_open_socket(nullptr, -1);
    ASSERT_NE(bySerial, nullptr);
    ASSERT_NE(bySocket, nullptr);
    EXPECT_NE(bySerial, bySocket);
    EXPECT_EQ(TARNO_Idle(bySerial), RESULT_OK);
    EXPECT_EQ(TARNO_Idle(bySocket), RESULT_OK);
    // A scan on one leaves the other idle.
    EXPECT_EQ(TARNO_QTFScan(bySerial, &kScan), RESULT_OK);
    int32_t completed = -1;
    EXPECT_EQ(TARNO_IsCompleted(bySerial, &completed), RESULT_OK);
    // The simulated speed is not raised here, so the scan has about ten seconds to run and is
    // still in progress when this query arrives.
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(TARNO_IsCompleted(bySocket, &completed), RESULT_OK);
    // A handle on which no procedure was started reports completion, so 1 shows that the scan
    // belongs to the other handle alone.
    EXPECT_EQ(completed, 1);
    TARNO_close_handle(bySerial);
    TARNO_close_handle(bySocket);
    EXPECT_TRUE(takeAllErrors().empty());
}

// Whatever the open functions are given, they open a simulated instrument;
// it has no socket, so the TCP time-out is refused and changes nothing.
TEST_F(SimulationModeTest, OpenFunctionsIgnoreTheirArgumentsAndTheHandleHasNoTcpTimeout) {
    // One row per way of opening. The lambdas below capture nothing, which lets them convert to
    // the plain function pointer.
    struct Open {
        const char* what;
        TARNO_HANDLE (*open)();
    };
    const Open opens[] = {
        {"serial number null", [] { return TARNO_open_sn(nullptr); }},
        {"serial number empty", [] { return TARNO_open_sn(""); }},
        {"port name", [] { return TARNO_open_sn("/dev/ttyUSB0"); }},
        {"host null, port 0", [] { return TARNO_open_socket(nullptr, 0); }},
        {"host empty, port out of range", [] { return TARNO_open_socket("", 70000); }},
        {"unresolvable host, negative port", [] { return TARNO_open_socket("no.such.host.invalid", -1); }},
    };
    for (const Open& o : opens) {
        SCOPED_TRACE(o.what);
        const TARNO_HANDLE handle = o.open();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(TARNO_SetTCPTimeout(handle, 500), -1);
        EXPECT_EQ(TARNO_SetTCPTimeout(handle, 0), -1);
        // A value the countdown is not expected to give, so that the check below also shows that
        // the call wrote its output.
        int32_t remaining = -5;
        EXPECT_EQ(TARNO_WarmUp(handle, &remaining), RESULT_OK);
        // Two values are accepted because the countdown is already running once the handle is
        // open, and a second may tick over before the question is asked.
        EXPECT_TRUE(remaining == 14 || remaining == 15) << remaining;
        TARNO_close_handle(handle);
    }
    EXPECT_TRUE(takeAllErrors().empty());
}

// Simulation mode lasts as long as the library: an initialisation for real
// instruments afterwards does not end it, and a release closes no handle.
TEST_F(SimulationModeTest, SimulationModeOutlivesInitZeroAndRelease) {
    SimulatedHandle handle;
    ASSERT_EQ(TARNO_Idle(handle), RESULT_OK);
    EXPECT_EQ(TARNO_Init(0), 0);
    EXPECT_EQ(TARNO_Release(), 0);
    // The handle was opened before both calls, so this shows that neither of them closed it or cut
    // it off from its simulated instrument.
    EXPECT_EQ(TARNO_Idle(handle), RESULT_OK);
    // Nothing listens there: only a simulated instrument answers.
    SimulatedHandle later;
    ASSERT_NE(later.handle, nullptr);
    QfitRecord fit = {};
    EXPECT_EQ(TARNO_QFIT(later, &fit), RESULT_OK);
    // The simulator's fixed answer, which marks the handle opened after the release as simulated
    // too. The number is exact in a float, so plain equality works.
    EXPECT_EQ(fit.Q, 2100.0f);
    EXPECT_TRUE(takeAllErrors().empty());
}

TEST_F(SimulationModeTest, ResonatorScanThenFit) {
    // Declared before the handle, it is destroyed after it: the handle closes first, and only then
    // does the speed go back to 1 for the next test.
    SpeedUp speed(kFast);
    SimulatedHandle handle;
    // Taken before the command goes out, so that the time measured cannot be shorter than the scan
    // itself.
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(TARNO_QTFScan(handle, &kScan), RESULT_OK);
    expectCompletesAfter(handle, start, 10 * kStep);
    QfitRecord fit = {};
    ASSERT_EQ(TARNO_QFIT(handle, &fit), RESULT_OK);
    EXPECT_EQ(fit.f_center, 12500.0f);
    EXPECT_EQ(fit.FWH, 0.0f);
    EXPECT_EQ(fit.Q, 2100.0f);
    // The second scan of a handle is complete at once.
    ASSERT_EQ(TARNO_QTFScan(handle, &kScan), RESULT_OK);
    int32_t completed = -1;
    ASSERT_EQ(TARNO_IsCompleted(handle, &completed), RESULT_OK);
    EXPECT_EQ(completed, 1);
}

TEST_F(SimulationModeTest, EveryPeakSweepTakesItsTenSeconds) {
    SpeedUp speed(kFast);
    SimulatedHandle handle;
    // Two rounds on one handle, because a sweep differs from the resonator scan: the second scan
    // of a handle is complete at once, while a second sweep must again take its full time.
    for (int sweep = 0; sweep < 2; ++sweep) {
        SCOPED_TRACE(sweep);
        const Clock::time_point start = Clock::now();
        ASSERT_EQ(TARNO_PeakSweep(handle, &kSweep), RESULT_OK);
        expectCompletesAfter(handle, start, 10 * kStep);
    }
}

TEST_F(SimulationModeTest, OnPeakSettlingShowsInTheDataStatus) {
    SpeedUp speed(kFast);
    SimulatedHandle handle;
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(TARNO_OnPeak(handle, &kOnPeak), RESULT_OK);
    std::vector<FetchDataRecord> records;
    // Needs no sleep, since each fetch brings its own pause of one kStep. Settling takes ten
    // steps, so about a dozen fetches should do; the cap of 60 ends the loop after some six
    // seconds if the status never changes.
    while (records.size() < 60) {
        FetchDataRecord record = {};
        ASSERT_EQ(TARNO_FetchData(handle, &record), RESULT_OK);
        records.push_back(record);
        if (record.status != 1) break;
    }
    ASSERT_GE(records.size(), 2u);
    // Tells the two ways out of the loop apart: at the cap the last status would still be 1, and
    // any value other than 0 is wrong as well.
    EXPECT_EQ(records.back().status, 0);
    EXPECT_GE(Clock::now() - start, 10 * kStep);
    // The counter starts at 1 and rises by one with each fetch, so records[0] holds 1 and
    // records[4] holds 5. A gap or a repeat would mean a lost or doubled fetch.
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].counter, static_cast<int32_t>(i + 1));
    EXPECT_EQ(records.front().timestamp, 0);
    // Milliseconds since the first fetch, at least one pause apart.
    for (size_t i = 1; i < records.size(); ++i) {
        EXPECT_GE(records[i].timestamp - records[i - 1].timestamp,
                  std::chrono::duration_cast<std::chrono::milliseconds>(kStep).count());
    }
    EXPECT_EQ(TARNO_Stop(handle), RESULT_OK);
    EXPECT_EQ(TARNO_Idle(handle), RESULT_OK);
}

// At the instrument's speed, so that the stop clearly falls inside the
// settling.
TEST_F(SimulationModeTest, StopEndsTheSettlingAtOnce) {
    SimulatedHandle handle;
    ASSERT_EQ(TARNO_OnPeak(handle, &kOnPeak), RESULT_OK);
    FetchDataRecord record = {};
    ASSERT_EQ(TARNO_FetchData(handle, &record), RESULT_OK);
    // The first fetch falls well inside the ten seconds of settling, which gives the stop
    // something to end.
    EXPECT_EQ(record.status, 1);
    EXPECT_EQ(record.counter, 1);
    ASSERT_EQ(TARNO_Stop(handle), RESULT_OK);
    ASSERT_EQ(TARNO_FetchData(handle, &record), RESULT_OK);
    EXPECT_EQ(record.status, 0);
    // Stopping ends the settling but does not restart the count of fetches.
    EXPECT_EQ(record.counter, 2);
}

TEST_F(SimulationModeTest, DataRecordsCountFetchesAndTheirMilliseconds) {
    SpeedUp speed(kFast);
    SimulatedHandle handle;
    const Clock::time_point start = Clock::now();
    FetchDataRecord first = {};
    FetchDataRecord second = {};
    ASSERT_EQ(TARNO_FetchData(handle, &first), RESULT_OK);
    ASSERT_EQ(TARNO_FetchData(handle, &second), RESULT_OK);
    // Measured from before the first fetch, while the timestamps count from the first fetch
    // itself. The second timestamp therefore cannot exceed this figure, even with both cut to
    // whole milliseconds.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(first.counter, 1);
    EXPECT_EQ(first.timestamp, 0);
    EXPECT_EQ(second.counter, 2);
    EXPECT_GE(second.timestamp, std::chrono::duration_cast<std::chrono::milliseconds>(kStep).count());
    EXPECT_LE(second.timestamp, elapsed);
    EXPECT_STREQ(first.state, "0");
    EXPECT_EQ(first.status, 1);  // no on-peak settling has ended
    EXPECT_EQ(first.auxStatus, 1);
    // Fields 14, 15, 16, 21 and 22 in their bands, the rest zero.
    EXPECT_GE(first.values[11], 1.79f);
    EXPECT_LE(first.values[11], 1.999f);
    EXPECT_GE(first.values[12], 399.9f);
    EXPECT_LE(first.values[12], 400.1f);
    EXPECT_GE(first.values[13], 19.5f);
    EXPECT_LE(first.values[13], 20.5f);
    EXPECT_GE(first.values[18], 19980.0f);
    EXPECT_LE(first.values[18], 20020.0f);
    EXPECT_GE(first.values[19], 15.0f);
    EXPECT_LE(first.values[19], 24.9f);
    // Field n is held in values[n - 3], so field 14 is values[11] and field 22 is values[19]. The
    // list leaves out the five indices checked above: 11, 12, 13, 18 and 19.
    for (size_t i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 15, 16, 17}) EXPECT_EQ(first.values[i], 0.0f) << i;
}

TEST_F(SimulationModeTest, PeripheryFlowFollowsPurge) {
    SimulatedHandle handle;
    struct Step {
        int32_t (*command)(TARNO_HANDLE);
        float low;
        float high;
    };
    // Fits the purge call with its three extra arguments to the single-argument signature that the
    // table needs.
    auto purge = [](TARNO_HANDLE h) { return TARNO_StartPurge(h, 1, 2, 3); };
    // Purge is started afresh before each of the three commands that end it, so each one is seen
    // to bring the flow from about 1000 back to about 0.
    const Step steps[] = {{TARNO_Idle, -0.1f, 0.1f},      {purge, 999.0f, 1001.0f},
                          {TARNO_StopPurge, -0.1f, 0.1f}, {purge, 999.0f, 1001.0f},
                          {TARNO_Idle, -0.1f, 0.1f},      {purge, 999.0f, 1001.0f},
                          {TARNO_Stop, -0.1f, 0.1f}};
    for (const Step& step : steps) {
        ASSERT_EQ(step.command(handle), RESULT_OK);
        // Readings vary within their band, so one record could pass by luck; ten are taken after
        // each command.
        for (int i = 0; i < 10; ++i) {
            PeripheryRecord record = {};
            ASSERT_EQ(TARNO_Periphery(handle, &record), RESULT_OK);
            EXPECT_GE(record.S_Flow_CTL, step.low);
            EXPECT_LE(record.S_Flow_CTL, step.high);
            EXPECT_GE(record.P_Pr_CTL, 719.8f);
            EXPECT_LE(record.P_Pr_CTL, 720.2f);
            EXPECT_GE(record.AH_ADM, 19980.0f);
            EXPECT_LE(record.AH_ADM, 20020.0f);
            EXPECT_STREQ(record.State, "0");
            EXPECT_EQ(record.T_ADM, 0.0f);
        }
    }
}

TEST_F(SimulationModeTest, ConfigurationAnswersExactKeysOnly) {
    SimulatedHandle handle;
    char value[TARNO_TEXT_CAPACITY];
    for (size_t i = 0; i < config_entry_count(); ++i) {
        const std::string key(config_entries()[i].key);
        SCOPED_TRACE(key);
        ASSERT_EQ(TARNO_GetConfig(handle, key.c_str(), value), RESULT_OK);
        EXPECT_EQ(std::string(value), std::string(config_entries()[i].value));
    }
    ASSERT_EQ(TARNO_GetConfig(handle, "laserlimit", value), RESULT_OK);
    EXPECT_STREQ(value, "200");
    ASSERT_EQ(TARNO_GetConfig(handle, "Limit_H20", value), RESULT_OK);
    EXPECT_STREQ(value, "100");

    test::communicatorOf(handle)->setReplyTimeout(std::chrono::milliseconds(200));
    for (const char* unknown : {"LaserLimit", "Limit_H2O", "", "laserlimit "}) {
        SCOPED_TRACE(unknown);
        std::strcpy(value, "untouched");
        EXPECT_EQ(TARNO_GetConfig(handle, unknown, value), RESULT_FAILED);
        EXPECT_STREQ(value, "untouched");
        EXPECT_EQ(takeAllErrors(), std::vector<std::string>{""});
    }
}

TEST_F(SimulationModeTest, CommandsWithoutSimulatedReplyTimeOut) {
    SimulatedHandle handle;
    test::communicatorOf(handle)->setReplyTimeout(std::chrono::milliseconds(200));
    int32_t number = -5;
    float first = -5;
    float second = -5;
    char text[TARNO_TEXT_CAPACITY] = "untouched";
    const SweepLaserParams sweep = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -11};
    EXPECT_EQ(TARNO_IsData(handle, &number), RESULT_FAILED);
    EXPECT_EQ(TARNO_TCP_Open(handle), RESULT_FAILED);
    EXPECT_EQ(TARNO_TCP_Close(handle), RESULT_FAILED);
    EXPECT_EQ(TARNO_TEC_Adm(handle, &first, &second), RESULT_FAILED);
    EXPECT_EQ(TARNO_TEC_Tube(handle, &first, &second), RESULT_FAILED);
    EXPECT_EQ(TARNO_SweepLaser(handle, &sweep), RESULT_FAILED);
    EXPECT_EQ(TARNO_Status(handle, text), RESULT_FAILED);
    EXPECT_EQ(number, -5);
    EXPECT_EQ(first, -5.0f);
    EXPECT_STREQ(text, "untouched");
    // A reply time-out leaves an empty failure text.
    EXPECT_EQ(takeAllErrors(), std::vector<std::string>(7, ""));
}

TEST_F(SimulationModeTest, FixedRepliesFillTheirRecords) {
    SimulatedHandle handle;
    InfoRecord info;
    // Filled with a byte that is not zero, so that the padding checked below must have been
    // written by the call.
    std::memset(&info, 'x', sizeof info);
    ASSERT_EQ(TARNO_Info(handle, &info), RESULT_OK);
    // Compares the whole array, not just the text up to its end: 6 characters and 58 zero bytes
    // make 64.
    EXPECT_EQ(std::string(info.serial_number, sizeof info.serial_number), "TS0001" + std::string(58, '\0'));
    EXPECT_STREQ(info.production_string, "redpitaya_LockIN");
    EXPECT_STREQ(info.calibration_date, "04/06/2022");
    EXPECT_EQ(std::string(info.connection_status, sizeof info.connection_status),
              "Ethnet" + std::string(10, '\0'));
    EXPECT_STREQ(info.warm_up_status, "NO");

    float first = -5;
    float second = -5;
    ASSERT_EQ(TARNO_TEC_Laser(handle, &first, &second), RESULT_OK);
    EXPECT_EQ(first, 20.0f);
    EXPECT_EQ(second, 0.0f);
    TrackPeakRecord peak = {};
    ASSERT_EQ(TARNO_TrackPeak(handle, 3, &peak), RESULT_OK);
    EXPECT_EQ(peak.dc_setpoint_peak, 110.0f);
    EXPECT_EQ(peak.signal_peak, 10.0f);

    // Acknowledged settings.
    EXPECT_EQ(TARNO_SetPressure(handle, 700), RESULT_OK);
    EXPECT_EQ(TARNO_SetFlow(handle, 20), RESULT_OK);
    EXPECT_EQ(TARNO_StartLaser(handle, 1.5f), RESULT_OK);
    EXPECT_EQ(TARNO_StopLaser(handle), RESULT_OK);
    EXPECT_EQ(TARNO_SetPumpSpeed(handle, 50), RESULT_OK);
    EXPECT_EQ(TARNO_HeatEnable(handle, 1), RESULT_OK);
    EXPECT_EQ(TARNO_Open(handle), RESULT_OK);
    EXPECT_EQ(TARNO_Token(handle, 7), RESULT_OK);
    EXPECT_EQ(TARNO_Close(handle), RESULT_OK);
    EXPECT_EQ(TARNO_SwitchPeak(handle, 2), RESULT_OK);
    EXPECT_EQ(TARNO_AutoRange(handle, 1), RESULT_OK);
    EXPECT_TRUE(takeAllErrors().empty());
}

TEST_F(SimulationModeTest, WarmupCountsDownAndCanBeSkipped) {
    SimulatedHandle handle;
    int32_t remaining = -5;
    ASSERT_EQ(TARNO_WarmUp(handle, &remaining), RESULT_OK);
    EXPECT_TRUE(remaining == 14 || remaining == 15) << remaining;
    ASSERT_EQ(TARNO_SkipWarmup(handle), RESULT_OK);
    ASSERT_EQ(TARNO_WarmUp(handle, &remaining), RESULT_OK);
    // This bound is what shows the skip: without it the countdown would still stand at about 14.
    EXPECT_LE(remaining, 1);
    EXPECT_GE(remaining, -1);
}

TEST_F(SimulationModeTest, NetworkSettingsAreSeenFromAHandleOpenedLater) {
    {
        // The inner scope closes this handle before the next one is opened, so the settings must
        // be kept outside the handle. They also stay in force for tests that run later in the same
        // process.
        SimulatedHandle earlier;
        // Numbers go in separated by commas and come back in the usual notation: the first four
        // joined by dots, the fifth, 24, after a slash.
        ASSERT_EQ(TARNO_SetIPAddress(earlier, "10,0,0,5,24"), RESULT_OK);
        ASSERT_EQ(TARNO_SetIPGateway(earlier, "10,0,0,1"), RESULT_OK);
        ASSERT_EQ(TARNO_SetIPDNS(earlier, "10,0,0,2"), RESULT_OK);
        ASSERT_EQ(TARNO_SetDHCPStatus(earlier, 1), RESULT_OK);
    }
    SimulatedHandle later;
    char text[TARNO_TEXT_CAPACITY];
    ASSERT_EQ(TARNO_GetIPAddress(later, text), RESULT_OK);
    EXPECT_STREQ(text, "10.0.0.5/24");
    ASSERT_EQ(TARNO_GetIPGateway(later, text), RESULT_OK);
    EXPECT_STREQ(text, "10.0.0.1");
    ASSERT_EQ(TARNO_GetIPDNS(later, text), RESULT_OK);
    EXPECT_STREQ(text, "10.0.0.2");
    int32_t dhcp = -5;
    ASSERT_EQ(TARNO_GetDHCPStatus(later, &dhcp), RESULT_OK);
    EXPECT_EQ(dhcp, 1);
}

}  // namespace
}  // namespace tarno::test

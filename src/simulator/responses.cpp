// What the simulated instrument answers: the command table, tested in order,
// the first matching row acting, and the handlers behind its rows.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "core/c_numbers.h"
#include "simulator/config_table.h"
#include "simulator/network_settings.h"
#include "simulator/simulator.h"

namespace tarno {

namespace {

// Reply texts carry no line ending; push_reply appends the CR LF.
constexpr const char* ok = "OK";

constexpr const char* instrument_information =
    "serial_number=TS0001,production_string=redpitaya_LockIN,manufacture_string=20210916-abc,"
    "firmware_revision=Merv_rp_20220406,hardware_revision=Hardware001,calibration_date=04/06/2022,"
    "connection_status=Ethnet,warm_up_status=NO";

// Read from the steady clock, so a change of the system time cannot disturb an interval. The start
// of this clock is arbitrary: only differences between two readings mean anything.
int64_t monotonic_nanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A measured quantity: computed in double, held as float, printed as double.
double measured(double value) {
    // The rounding to float shows in the replies: 719.8 comes out of %f as 719.799988.
    return static_cast<double>(static_cast<float>(value));
}

}  // namespace

// Commands the table lacks ("MEASure:ISDAta?", "MEASure:TCP:OPEN",
// "MEASure:TCP:CLOSE", "MEASure:TECAdm?", "MEASure:TECTube?",
// "MEASure:SWEEPlaser", "SYSTem:STATus?", ...) get no reply.
const simulator::response_row simulator::response_table[] = {
    {test::exact, "MEASure:IDLE", &simulator::set_idle, ok},
    {test::exact, "SYSTem:WARMup?", &simulator::reply_warmup, nullptr},
    {test::exact, "MEASure:PERIphery?", &simulator::reply_periphery, nullptr},
    {test::exact, "MEASure:FETChdata?", &simulator::reply_data_line, nullptr},
    {test::exact, "MEASURE:QFIT?", nullptr, "f_center=12500,FWH=0,Q=2100"},
    {test::exact, "MEASure:TECLaser?", nullptr, "a=20,a=0"},
    {test::exact, "MEASure:COMPlete?", &simulator::reply_completion, nullptr},
    {test::exact, "SENSor:DONTpurge", &simulator::set_idle, ok},
    {test::exact, "SENSor:STOPlaser", nullptr, ok},
    {test::contains, "SYSTEM:Open", nullptr, ok},
    {test::exact, "SYSTEM:Close", nullptr, ok},
    {test::exact, "SYSTEM:Info?", nullptr, instrument_information},
    {test::exact, "MEASure:STOP", &simulator::stop_measurement, ok},
    {test::exact, "SENSor:SKIPwarmup", &simulator::skip_warmup, ok},
    {test::prefix, "SYSTem:CONFig?", &simulator::reply_config, nullptr},
    {test::prefix, "SYSTem:TOKEn", nullptr, ok},
    {test::prefix, "SENSor:STARtlaser", nullptr, ok},
    {test::prefix, "SENSor:HEATenable", nullptr, ok},
    {test::prefix, "MEASure:QTFScan", &simulator::start_qtf_scan, ok},
    {test::prefix, "SENSor:PUMPspeed", nullptr, ok},
    {test::prefix, "SENSor:PURGe", &simulator::start_purge, ok},
    {test::prefix, "SENSor:SETPressure", nullptr, ok},
    {test::prefix, "SENSor:SETFlow", nullptr, ok},
    {test::prefix, "MEASure:ONPEak", &simulator::start_on_peak_measurement, ok},
    {test::prefix, "MEASure:PEAKsweep", &simulator::start_peak_sweep, ok},
    {test::prefix, "MEASure:TRACkpeak?", nullptr, "dc_setpoint_peak=110,signal_peak=10"},
    {test::prefix, "MEASure:SWITchpeak", nullptr, ok},
    {test::prefix, "SYSTem:AUTOrange", nullptr, ok},
    {test::prefix, "SYSTem:NEWIp", &simulator::set_network_address, ok},
    {test::prefix, "SYSTem:NEWGw", &simulator::set_network_gateway, ok},
    {test::prefix, "SYSTem:NEWDns", &simulator::set_network_dns, ok},
    {test::prefix, "SYSTem:NEWDhcp", &simulator::set_network_dhcp, ok},
    {test::exact, "SYSTem:IP?", &simulator::reply_network_address, nullptr},
    {test::exact, "SYSTem:GW?", &simulator::reply_network_gateway, nullptr},
    {test::exact, "SYSTem:DNS?", &simulator::reply_network_dns, nullptr},
    {test::exact, "SYSTem:DHCP?", &simulator::reply_network_dhcp, nullptr},
};

// Compares all but the last character of the shorter text. An empty line therefore passes as well:
// it ends at the "SYSTem:CONFig?" row with an empty key and gets no reply.
bool simulator::match_prefix(std::string_view line, std::string_view prefix, std::string_view& argument) {
    const size_t common = std::min(line.size(), prefix.size());
    for (size_t k = 0; k + 1 < common; ++k) {
        if (line[k] != prefix[k]) return false;
    }
    // Skips the prefix and one separator: "SYSTem:CONFig? speed" has a prefix of 14 characters, so
    // the argument starts at 15 and is "speed". With nothing after the separator it is empty.
    argument = line.size() > common + 1 ? line.substr(common + 1) : std::string_view();
    return true;
}

// Runs on the answer thread, one line at a time. Only the first matching row acts, so the order of
// the rows matters when a new one overlaps an old one. A line that matches no row falls out of the
// loop without a reply.
void simulator::respond(const std::string& line) {
    for (const response_row& row : response_table) {
        // Filled only by prefix rows and empty for the others. It points into line, so an action
        // that keeps it must copy it.
        std::string_view argument;
        bool matched = false;
        switch (row.kind) {
            case test::exact:
                matched = line == row.text;
                break;
            case test::contains:
                matched = line.find(row.text) != std::string::npos;
                break;
            case test::prefix:
                matched = match_prefix(line, row.text, argument);
                break;
        }
        if (!matched) continue;
        // The action runs before the fixed reply, so the "OK" to "MEASure:STOP" goes out only
        // after the wait in stop_measurement. An action that throws leaves the line without that
        // "OK".
        if (row.action != nullptr) (this->*row.action)(argument);
        if (row.reply != nullptr) push_reply(row.reply);
        return;
    }
}

// Gives 0 to 32767, both included. Callers narrow it with a remainder: draw() % 41 gives 0 to 40.
int32_t simulator::draw() {
    return std::uniform_int_distribution<int32_t>(0, 32767)(random);
}

// Mode 2 is also what stop_measurement sets; start_purge sets 0 and start_on_peak_measurement sets
// 1.
void simulator::set_idle(std::string_view) {
    mode.store(2);
}

void simulator::reply_warmup(std::string_view) {
    push_reply(std::to_string(warmup.remaining(std::chrono::steady_clock::now())));
}

void simulator::reply_periphery(std::string_view) {
    const double pressure = measured((draw() % 41) / 100.0 + 719.8);
    double flow = measured((draw() % 201) / 1000.0 - 0.1);
    if (mode.load() == 0) flow = measured((draw() % 201) / 100.0 + 999);
    const double humidity = measured((draw() % 41) + 19980);
    // Room for the whole line at once.
    std::string line;
    line.reserve(256);
    line += "State=0,counter_sweep=0,timestamp=0,setpoint_f=0.000000,P_Pr_CTL=";
    appendFixed(line, pressure, 6);
    line += ",S_Flow_CTL=";
    appendFixed(line, flow, 6);
    line += ",T_Flow_CTL=0.000000,T_Laser_TEC=0.000000,I_laser_TEC=0.000000,T_Tube_TEC=0.000000,AH_ADM=";
    appendFixed(line, humidity, 6);
    line += ",T_ADM=0.000000";
    push_reply(line);
}

// Field 2 is real monotonic time since the first fetch after a reset. Under a
// test speed-up (time_scale.h) it therefore shows the shortened pause, not
// the instrument's second.
void simulator::reply_data_line(std::string_view) {
    const double field15 = measured((draw() % 21) / 100.0 + 399.9);
    const double field16 = measured((draw() % 101) / 100.0 + 19.5);
    const double field21 = measured((draw() % 41) + 19980);
    const double field14 = measured((draw() % 210) / 1000.0 + 1.79);
    const double field22 = measured((draw() % 100) / 10.0 + 15);
    const int64_t now = monotonic_nanoseconds();
    if (fetch_count.load() == 0) fetch_time_base.store(now);
    const int32_t count = ++fetch_count;
    const int64_t milliseconds = (now - fetch_time_base.load()) / 1000000;
    const int32_t settling = on_peak_settled.load() ? 0 : 1;
    std::string line;
    line.reserve(256);
    line += "a=0,a=";
    appendInteger(line, count);
    line += ",a=";
    appendInteger(line, static_cast<int32_t>(milliseconds));
    line += ",a=0,a=0,a=0,a=0,a=0,a=0,a=0,a=0,a=0,a=0,a=0,a=";
    appendFixed(line, field14, 3);
    line += ",a=";
    appendFixed(line, field15, 3);
    line += ",a=";
    appendFixed(line, field16, 3);
    line += ",a=0,a=0,a=0,a=0,a=";
    appendFixed(line, field21, 3);
    line += ",a=";
    appendFixed(line, field22, 6);
    line += ",a=";
    appendInteger(line, settling);
    line += ",a=1,a=1";
    push_reply(line);
    pause(std::chrono::seconds(1));
}

// Completion is noticed here rather than by the countdown tasks: the query that finds a count at 0
// clears the active flag. A scan hides a sweep: with both active, the sweep is looked at only from
// the query after the one that reported the scan done. With neither active the reply is "1".
void simulator::reply_completion(std::string_view) {
    auto finished = [](std::atomic<bool>& active, const restartable_countdown& countdown) {
        const bool done = countdown.remaining() <= 0;
        if (done) active.store(false);
        return done;
    };
    bool done = true;
    if (qtf_scan_active.load()) {
        done = finished(qtf_scan_active, qtf_scan);
    } else if (peak_sweep_active.load()) {
        done = finished(peak_sweep_active, peak_sweep);
    }
    push_reply(done ? "1" : "0");
}

// The on-peak task looks at the request once a second, so this may take up
// to about a second.
void simulator::stop_measurement(std::string_view) {
    if (on_peak_thread.load()) {
        on_peak_stop_request.store(true);
        // Ends when the task has cleared on_peak_running, or when pause returns false because the
        // simulator is shutting down.
        while (on_peak_running.load() && pause(std::chrono::milliseconds(10))) {
        }
        // Cleared only after the wait, because the task polls this flag between its steps and
        // would miss a request withdrawn earlier.
        on_peak_stop_request.store(false);
        on_peak_thread.store(false);
    }
    mode.store(2);
}

void simulator::skip_warmup(std::string_view) {
    warmup.skip(std::chrono::steady_clock::now());
}

// The table row has no fixed reply, so an unknown key is answered with silence, while "speed" is
// answered with "50".
void simulator::reply_config(std::string_view key) {
    if (const std::optional<std::string_view> value = config_value(key)) push_reply(*value);
}

// Only a scan that has not completed counts down: the first scan of a
// simulator takes ten seconds from its latest start, every later one is
// complete at once.
void simulator::start_qtf_scan(std::string_view) {
    qtf_scan_active.store(true);
    // Once the count has reached 0 there is no ticket and no task is started; the flag set above
    // then makes the next completion query answer "1" and clear it.
    if (const std::optional<restartable_countdown::ticket> start =
            qtf_scan.restart_unfinished(qtf_scan_duration)) {
        start_task([this, ticket = *start] { qtf_scan_countdown(ticket); });
    }
}

void simulator::start_purge(std::string_view) {
    mode.store(0);
}

// Resetting the fetch count makes the next fetch restart both the counter and the elapsed time in
// the data line.
void simulator::start_on_peak_measurement(std::string_view) {
    fetch_count.store(0);
    mode.store(1);
    start_on_peak();
}

// Unlike the scan, a sweep counts down again on every start. The ticket ties the task to this
// start, so a task left from an earlier one ends without shortening the new count.
void simulator::start_peak_sweep(std::string_view) {
    peak_sweep_active.store(true);
    const restartable_countdown::ticket start = peak_sweep.restart(peak_sweep_duration);
    start_task([this, start] { peak_sweep_countdown(start); });
}

void simulator::set_network_address(std::string_view argument) {
    simulated_network::set_address(argument);
}

void simulator::set_network_gateway(std::string_view argument) {
    simulated_network::set_gateway(argument);
}

void simulator::set_network_dns(std::string_view argument) {
    simulated_network::set_dns(argument);
}

// The "OK" comes from the table row, so it is sent even when the argument is not a number and the
// old value stays.
void simulator::set_network_dhcp(std::string_view argument) {
    simulated_network::set_dhcp(argument);
}

// address returns a copy, so the settings lock is already released when push_reply takes
// output_lock.
void simulator::reply_network_address(std::string_view) {
    push_reply(simulated_network::address());
}

void simulator::reply_network_gateway(std::string_view) {
    push_reply(simulated_network::gateway());
}

void simulator::reply_network_dns(std::string_view) {
    push_reply(simulated_network::dns());
}

// Prints the stored number, not the text that was sent: "+01" reads back as "1".
void simulator::reply_network_dhcp(std::string_view) {
    push_reply(std::to_string(simulated_network::dhcp()));
}

}  // namespace tarno

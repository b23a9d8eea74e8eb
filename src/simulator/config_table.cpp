/*
 * Keeps the instrument's configuration as a constant array of text pairs and finds a value by
 * scanning it from the top. Values stay text, so a caller that needs a number has to parse it. The
 * array is built at compile time and never changes, so lookups need no lock. The views refer to
 * string literals and stay valid for the whole program.
 */
#include "simulator/config_table.h"

namespace tarno {

namespace {

// "Limit_H20" is spelled with the digit zero, "Limit_H2O_high" and
// "Limit_H2O_low" with the letter O. "IP" has nothing to do with the network
// settings.
constexpr config_entry entries[] = {
    {"laserlimit", "200"},
    {"tubingtemp", "20"},
    {"ADMtemp", "20"},
    {"lasertemp", "20"},
    {"speed", "50"},
    {"diff_lasertemp", "1"},
    {"diff_ADMtemp", "5"},
    {"diff_tubingtemp", "5"},
    {"diff_pressure", "2"},
    {"diff_flow", "2"},
    {"limit_lasertemp", "40"},
    {"limit_ADMtemp", "60"},
    {"limit_tubingtemp", "60"},
    {"limit_TECCurrent", "200"},
    {"ModulationCoeff", "0.2"},
    {"IP", "10.10.13.197"},
    {"Meas_LaserSetLow", "120"},
    {"Meas_LaserSetHigh", "110"},
    {"Limit_CH4", "10000"},
    {"CH4_switch_low", "15"},
    {"CH4_switch_high", "990"},
    {"Limit_H20", "100"},
    {"f_check_min", "12000"},
    {"f_check_max", "13000"},
    {"Q_check_min", "2000"},
    {"purge_flow", "1000"},
    {"purge_pressure", "700"},
    {"purge_pump", "100"},
    {"amplitude_QTF", "3"},
    {"f_track", "12500"},
    {"span", "20"},
    {"span_fine", "5"},
    {"resolution", "0.5"},
    {"resolution_fine", "0.05"},
    {"wait_QTF", "1000"},
    {"t_int_QTF", "1000"},
    {"divider", "128"},
    {"DC", "0"},
    {"amplitude", "400"},
    {"amplitude_track", "150"},
    {"f_0", "12500"},
    {"f_0_O2", "15232.4"},
    {"wait", "0"},
    {"phaseoffset", "0"},
    {"Oxygen", "0"},
    {"autorange", "0"},
    {"t_peaktrack", "30"},
    {"wait_0", "1000"},
    {"wait_track", "1000"},
    {"t_int_track", "1000"},
    {"t_int", "1000"},
    {"stepsize_track", "0.01"},
    {"half_range", "0.15"},
    {"dev_track", "90"},
    {"spectral_offset", "10"},
    {"Xvalue", "0"},
    {"XValue_track", "0"},
    {"t_laser_settle", "10000"},
    {"Signal_peak_min", "10"},
    {"setpoint_switch", "0"},
    {"Ramp", "0"},
    {"Start_Sweep", "0"},
    {"Stop_Sweep", "0"},
    {"stepsize", "5"},
    {"Meas_Flow", "20"},
    {"Meas_Pressure", "400"},
    {"Limit_H2O_high", "30000"},
    {"Limit_H2O_low", "500"},
    {"overload", "1000"},
    {"agent_time_over", "30"},
    {"alpha_1", "0.18"},
    {"alpha_2", "0.07"},
    {"heat", "0"},
};

}  // namespace

// The scan stops at the first match, so a second row with the same key would never be reached.
// Case counts: "Limit_CH4" gives "10000" and "limit_CH4" gives nothing. "wait" passes over
// "wait_QTF" and gives "0".
std::optional<std::string_view> config_value(std::string_view key) {
    for (const config_entry& entry : entries) {
        if (entry.key == key) return entry.value;
    }
    return std::nullopt;
}

// The pointer carries no length, so walk it with config_entry_count as the bound.
const config_entry* config_entries() {
    return entries;
}

// Taken from the array itself, so it follows when rows are added or removed.
size_t config_entry_count() {
    return sizeof entries / sizeof entries[0];
}

}  // namespace tarno

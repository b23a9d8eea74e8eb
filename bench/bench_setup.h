#pragma once

// What every group of rows is given: where the peers listen, their
// pseudo-terminals, the helper programs, the VISA client, and how long to
// measure.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report.h"
#include "visa_client.h"

namespace tarno::bench {

struct BenchSetup {
    uint16_t tcpPort = 0;  // a serving thread per connection, for many connections
    // Served by one thread, for rows that set one connection beside another:
    // connections that land on different serving threads differ by more than
    // the library does.
    uint16_t roundTripPort = 0;
    std::vector<std::string> ptys;  // slave paths of the peer's pseudo-terminals
    std::string peerProgram;        // tarno_bench_peer, for peers of other kinds
    std::string loadProgram;        // tarno_bench_load
    VisaSetup visa;
    double effort = 1.0;  // scales sample counts and measuring times

    size_t scaled(size_t count) const {
        const double value = static_cast<double>(count) * effort;
        return value < 1 ? 1 : static_cast<size_t>(value);
    }
};

// The pseudo-terminals the rows use.
inline constexpr size_t kLibraryPty = 0;
inline constexpr size_t kRawPty = 1;
inline constexpr size_t kVisaPty = 2;
inline constexpr size_t kIdlePtys = 3;  // the next kIdleHandles
inline constexpr size_t kIdleHandles = 10;
inline constexpr size_t kPtyCount = kIdlePtys + kIdleHandles;

void roundTripRows(const BenchSetup& setup, Report& report);
void throughputRows(const BenchSetup& setup, Report& report);
void idleRows(const BenchSetup& setup, Report& report);
void scaleRows(const BenchSetup& setup, Report& report);
void busyRows(const BenchSetup& setup, Report& report);
void aggregateRows(const BenchSetup& setup, Report& report);

}  // namespace tarno::bench

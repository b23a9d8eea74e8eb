// Row 6: the TCP round trip on a busy machine: the benchmark process (the
// library, the raw socket, and the VISA client it starts) restricted to two
// cores, with one CPU-bound process on each of them at the same priority. A
// waiting thread that keeps the core loses it to the load for whole
// scheduler ticks; one that sleeps in the kernel is woken at once.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_process.h"
#include "cpu_affinity.h"
#include "round_trips.h"

namespace tarno::bench {

namespace {

constexpr size_t kCores = 2;
// The loads end by themselves after this, should the benchmark not end them.
constexpr int kLoadSeconds = 120;

// Fewer calls than on a quiet machine: a round trip may take milliseconds.
Pacing busyPacing() {
    Pacing pacing;
    pacing.rounds = 3;
    pacing.warmUp = {100, std::chrono::milliseconds(300)};
    pacing.round = {1000, std::chrono::milliseconds(500)};
    return pacing;
}

// Starts a load on each core; ending them is destroying them.
std::vector<std::unique_ptr<ChildProcess>> startLoads(const BenchSetup& setup,
                                                      const std::vector<int>& cores) {
    std::vector<std::unique_ptr<ChildProcess>> loads;
    for (int core : cores) {
        loads.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{setup.loadProgram, std::to_string(core), std::to_string(kLoadSeconds)}));
        std::string line;
        if (!loads.back()->readLine(line) || line != "ready")
            throw std::runtime_error("the load did not start on core " + std::to_string(core));
    }
    return loads;
}

}  // namespace

void busyRows(const BenchSetup& setup, Report& report) {
    const std::string group = "6 busy machine, 2 cores";
    std::vector<int> cores = allowedCores();
    if (cores.size() < kCores) return report.missing(group, "TARNO_Idle", "fewer than two cores");
    cores.resize(kCores);

    const ProcessPinning pinning(cores);
    if (!pinning.pinned()) return report.missing(group, "TARNO_Idle", "the process could not be pinned");
    std::vector<std::unique_ptr<ChildProcess>> loads;
    try {
        loads = startLoads(setup, cores);
    } catch (const std::runtime_error& error) {
        return report.missing(group, "TARNO_Idle", error.what());
    }
    const TcpTargets targets{{Limit{2.0}, {}, true}, {{}, {}, true}};
    tcpRoundTrips(setup, report, group, setup.roundTripPort, busyPacing(), targets);
}

}  // namespace tarno::bench

// Rows 1 and 2: one command's round trip through the library beside a bare
// descriptor and a VISA client: over TCP to a peer that answers at once and to
// peers that answer after a delay (as instruments do over Ethernet), to the
// simulated instrument, and over a pseudo-terminal.

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cpu_affinity.h"
#include "handles.h"
#include "instrument_peer.h"
#include "round_trips.h"

namespace tarno::bench {

namespace {

using std::chrono::microseconds;

constexpr microseconds kReplyDelays[] = {microseconds(0), microseconds(200), microseconds(1000),
                                         microseconds(5000)};

// Held at every delay: as fast as the raw socket and nearly as light; no
// slower than the VISA client and lighter. The 99th percentiles are shown for
// the peer that answers at once, where the library's own share shows most.
TcpTargets tcpTargets(microseconds delay) {
    const bool p99 = delay.count() == 0;
    return {{Limit{1.1}, Limit{1.3}, p99}, {Limit{1.0}, Limit{1.0, true}, p99}};
}

std::string delayText(microseconds delay) {
    if (delay.count() == 0) return "at once";
    if (delay.count() % 1000 == 0) return std::to_string(delay.count() / 1000) + " ms";
    return std::to_string(delay.count()) + " µs";
}

void simulatedRows(const BenchSetup& setup, Report& report, const Contender& tcpLibrary) {
    TARNO_HANDLE handle = openSimulated();
    // What the lookup of a handle among the open ones costs: a call on a
    // closed handle does that and nothing else.
    TARNO_HANDLE closed = openSimulated();
    TARNO_close_handle(closed);
    std::vector<Contender> contenders;
    contenders.push_back(libraryCalls("simulated", handle, completed));
    contenders.push_back(
        libraryCalls("closed handle", closed, [](TARNO_HANDLE h) { return TARNO_Idle(h) == RESULT_FAILED; }));
    measureInTurns(setup, Pacing{}, contenders);
    compare(report, "2 simulated round trip", "TARNO_IsCompleted", contenders[0], tcpLibrary, {{}, {}, true});
    compare(report, "2 handle lookup", "TARNO_Idle on a closed handle", contenders[1], contenders[0], {});
    if (handle != nullptr) TARNO_close_handle(handle);
}

void serialRows(const BenchSetup& setup, Report& report) {
    // Each takes a pseudo-terminal of its own, since a serial port is opened
    // by one user at a time; the peer answers on all of them alike.
    const std::string group = "2 serial round trip (pty)";
    TARNO_HANDLE handle = openSerial(kLibraryPty);
    RawLine raw = RawLine::serial(setup.ptys[kRawPty]);
    VisaClient visa(setup.visa, "ASRL" + setup.ptys[kVisaPty] + "::INSTR", "MEASure:IDLE", "OK");
    std::vector<Contender> contenders;
    contenders.push_back(libraryCalls("library", handle, idle));
    contenders.push_back(rawCalls("raw termios", raw, "MEASure:IDLE", "OK"));
    contenders.push_back(visaCalls("VISA client", visa));
    measureInTurns(setup, Pacing{}, contenders);
    if (handle != nullptr) TARNO_close_handle(handle);
    compare(report, group, "TARNO_Idle", contenders[0], contenders[1], {Limit{1.2}, Limit{1.2}, true});
    compare(report, group, "TARNO_Idle", contenders[0], contenders[2], {Limit{1.0}, {}, true});
}

// Where the TCP rows run: the peer on one core and every contender's calls
// on another, so that the scheduler places none of them nearer the peer than
// the others (a process of its own, as the VISA client is, otherwise lands
// apart from the benchmark and its median moves by about 10 %).
struct Placement {
    std::optional<int> peer;
    std::optional<int> caller;
};

Placement placement() {
    const std::vector<int> cores = allowedCores();
    if (cores.size() < 2) return {};
    return {cores[cores.size() - 2], cores.back()};
}

std::unique_ptr<InstrumentPeer> startPeer(const BenchSetup& setup, microseconds delay,
                                          std::optional<int> core) {
    const ThreadPinning pinning(core);  // inherited by the peer's process
    if (!pinning.pinned()) throw std::runtime_error("the peer could not be pinned");
    return std::make_unique<InstrumentPeer>(PeerOptions{setup.peerProgram, delay, false, 0});
}

}  // namespace

void roundTripRows(const BenchSetup& setup, Report& report) {
    const Placement cores = placement();
    Contender atOnce;
    for (const microseconds delay : kReplyDelays) {
        const std::string group = "1 TCP round trip, reply " + delayText(delay);
        // Each delay has a peer of its own, served by one thread.
        std::unique_ptr<InstrumentPeer> peer;
        try {
            peer = startPeer(setup, delay, cores.peer);
        } catch (const std::runtime_error& error) {
            report.missing(group, "TARNO_Idle", error.what());
            continue;
        }
        Contender library =
            tcpRoundTrips(setup, report, group, peer->tcpPort(), Pacing{}, tcpTargets(delay), cores.caller);
        if (delay.count() == 0) atOnce = std::move(library);
    }
    simulatedRows(setup, report, atOnce);
    serialRows(setup, report);
}

}  // namespace tarno::bench

// Rows 1 and 2: one command's round trip through the library beside the same
// bytes over a bare descriptor and through a VISA client, all to the same
// peer, measured in turns so that they share the machine's moods.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench_setup.h"
#include "handles.h"
#include "raw_line.h"
#include "samples.h"

namespace tarno::bench {

namespace {

constexpr size_t kRounds = 5;
constexpr size_t kCallsPerRound = 2000;
constexpr size_t kWarmUpCalls = 200;

// One way of making the round trip; run(count, samples) times count of them.
struct Contender {
    std::string name;
    std::function<bool(size_t, Samples&)> run;
    std::string failure = {};  // set when it could not be measured
    Samples samples = {};
};

void measureInTurns(const BenchSetup& setup, std::vector<Contender>& contenders) {
    for (Contender& contender : contenders) {
        Samples warmUp;
        if (contender.failure.empty() && !contender.run(kWarmUpCalls, warmUp))
            contender.failure = "a call failed";
    }
    for (size_t round = 0; round < kRounds; ++round) {
        for (Contender& contender : contenders) {
            if (contender.failure.empty() &&
                !contender.run(setup.scaled(kCallsPerRound), contender.samples)) {
                contender.failure = "a call failed";
            }
        }
    }
}

// The library's median and 99th percentile beside each reference; the median
// is held to at most limit times the reference's, when there is a limit.
void compare(Report& report, const std::string& group, const std::string& what, const Contender& library,
             const Contender& reference, std::optional<double> limit, const std::string& limitText) {
    if (!library.failure.empty() || !reference.failure.empty()) {
        const std::string& why = library.failure.empty() ? reference.failure : library.failure;
        report.missing(group, what + " beside " + reference.name, why);
        return;
    }
    const LatencyStats mine = library.samples.stats();
    const LatencyStats theirs = reference.samples.stats();
    const double medianRatio = mine.medianMicros / theirs.medianMicros;
    std::optional<bool> holds;
    if (limit) holds = medianRatio <= *limit;
    report.add({group, what + ", median", micros(mine.medianMicros),
                reference.name + " " + micros(theirs.medianMicros), times(medianRatio),
                limit ? limitText : "", holds});
    report.add({group, what + ", p99", micros(mine.p99Micros),
                reference.name + " " + micros(theirs.p99Micros), times(mine.p99Micros / theirs.p99Micros), "",
                std::nullopt});
}

Contender libraryCalls(const std::string& name, TARNO_HANDLE handle, std::function<bool(TARNO_HANDLE)> call) {
    Contender contender{name, [handle, call](size_t count, Samples& into) {
                            return timeCalls(count, into, [&] { return call(handle); });
                        }};
    if (handle == nullptr) contender.failure = "the handle did not open";
    return contender;
}

Contender rawCalls(const std::string& name, RawLine& line, const std::string& command,
                   const std::string& reply) {
    Contender contender{name, [&line, command, reply](size_t count, Samples& into) {
                            return timeCalls(count, into,
                                             [&] { return line.roundTrip(command + "\r\n", reply); });
                        }};
    if (!line.valid()) contender.failure = "the bare line did not open";
    return contender;
}

Contender visaCalls(const std::string& name, VisaClient& client) {
    Contender contender{name, [&client](size_t count, Samples& into) { return client.measure(count, into); }};
    contender.failure = client.failure();
    return contender;
}

bool idle(TARNO_HANDLE handle) {
    return TARNO_Idle(handle) == RESULT_OK;
}

bool completed(TARNO_HANDLE handle) {
    int32_t value = 0;
    return TARNO_IsCompleted(handle, &value) == RESULT_OK;
}

void tcpRows(const BenchSetup& setup, Report& report, Contender& tcpLibrary) {
    const std::string group = "1 TCP round trip";
    RawLine raw = RawLine::tcp(setup.tcpPort);
    VisaClient visa(setup.visa, "TCPIP::127.0.0.1::" + std::to_string(setup.tcpPort) + "::SOCKET",
                    "MEASure:IDLE", "OK");
    std::vector<Contender> contenders;
    contenders.push_back(std::move(tcpLibrary));
    contenders.push_back(rawCalls("raw socket", raw, "MEASure:IDLE", "OK"));
    contenders.push_back(visaCalls("VISA client", visa));
    measureInTurns(setup, contenders);
    compare(report, group, "TARNO_Idle", contenders[0], contenders[1], 2.0, "≤ 2×");
    compare(report, group, "TARNO_Idle", contenders[0], contenders[2], 1.0, "≤ 1×");
    tcpLibrary = std::move(contenders[0]);
}

void simulatedRows(const BenchSetup& setup, Report& report, const Contender& tcpLibrary) {
    TARNO_HANDLE handle = openSimulated();
    std::vector<Contender> contenders;
    contenders.push_back(libraryCalls("simulated", handle, completed));
    measureInTurns(setup, contenders);
    compare(report, "2 simulated round trip", "TARNO_IsCompleted", contenders[0], tcpLibrary, std::nullopt,
            "");
    TARNO_close_handle(handle);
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
    contenders.push_back(rawCalls("raw pty", raw, "MEASure:IDLE", "OK"));
    contenders.push_back(visaCalls("VISA client", visa));
    measureInTurns(setup, contenders);
    compare(report, group, "TARNO_Idle", contenders[0], contenders[1], std::nullopt, "");
    compare(report, group, "TARNO_Idle", contenders[0], contenders[2], 1.0, "≤ 1×");
    TARNO_close_handle(handle);
}

}  // namespace

void roundTripRows(const BenchSetup& setup, Report& report) {
    TARNO_HANDLE tcp = openTcp(setup.tcpPort);
    Contender tcpLibrary = libraryCalls("library over TCP", tcp, idle);
    tcpRows(setup, report, tcpLibrary);
    TARNO_close_handle(tcp);
    simulatedRows(setup, report, tcpLibrary);
    serialRows(setup, report);
}

}  // namespace tarno::bench

/*
 * Times a command over different routes and turns the samples into table rows. Each route is
 * wrapped as a Contender whose closure times one batch; measureInTurns fills its samples or sets
 * its failure, and compare reads the outcome. Once set, a failure keeps the contender out of
 * further batches and turns its comparison into a single row giving the reason.
 */
#include "round_trips.h"

#include <cstdio>

#include "cpu_affinity.h"
#include "handles.h"

namespace tarno::bench {

// The closure keeps the handle but does not own it: the caller closes it, and only after the last
// batch has run. A null handle is marked as a failure here, so measureInTurns never calls through
// it.
Contender libraryCalls(const std::string& name, TARNO_HANDLE handle, std::function<bool(TARNO_HANDLE)> call) {
    Contender contender{name, [handle, call](const Batch& batch, Samples& into) {
                            return timeCalls(batch, into, [&] { return call(handle); });
                        }};
    if (handle == nullptr) contender.failure = "the handle did not open";
    return contender;
}

Contender rawCalls(const std::string& name, RawLine& line, const std::string& command,
                   const std::string& reply) {
    Contender contender{name, [&line, command, reply](const Batch& batch, Samples& into) {
                            return timeCalls(batch, into,
                                             [&] { return line.roundTrip(command + "\r\n", reply); });
                        }};
    if (!line.valid()) contender.failure = "the bare line did not open";
    return contender;
}

Contender visaCalls(const std::string& name, VisaClient& client) {
    Contender contender{name,
                        [&client](const Batch& batch, Samples& into) { return client.measure(batch, into); }};
    contender.failure = client.failure();
    return contender;
}

bool idle(TARNO_HANDLE handle) {
    return TARNO_Idle(handle) == RESULT_OK;
}

// Whether the instrument reports completion does not matter here, so the value is dropped; only
// the result code decides.
bool completed(TARNO_HANDLE handle) {
    int32_t value = 0;
    return TARNO_IsCompleted(handle, &value) == RESULT_OK;
}

void measureInTurns(const BenchSetup& setup, const Pacing& pacing, std::vector<Contender>& contenders) {
    // The setup adjusts the count and the time limit of the rounds, while the warm-up batch is
    // used as given.
    const Batch round{setup.scaled(pacing.round.count), pacing.round.limit * setup.effort};
    for (Contender& contender : contenders) {
        // These samples are thrown away, but a call that fails during warm-up still excludes the
        // contender from all rounds.
        Samples warmUp;
        if (contender.failure.empty() && !contender.run(pacing.warmUp, warmUp))
            contender.failure = "a call failed";
    }
    // Each turn starts with the next contender, so that none always follows
    // the same one (and meets the caches as that one left them).
    for (size_t turn = 0; turn < pacing.rounds; ++turn) {
        for (size_t i = 0; i < contenders.size(); ++i) {
            // With three contenders the turns run 0 1 2, then 1 2 0, then 2 0 1.
            Contender& contender = contenders[(turn + i) % contenders.size()];
            if (contender.failure.empty() && !contender.run(round, contender.samples))
                contender.failure = "a call failed";
        }
    }
}

std::string Limit::text() const {
    char text[32];
    // %g drops trailing zeros, so a strict limit of 1.0 reads "< 1×" and a plain 1.1 reads "≤
    // 1.1×".
    std::snprintf(text, sizeof text, "%s %g×", strictly ? "<" : "≤", value);
    return text;
}

namespace {

void compareOne(Report& report, const std::string& group, const std::string& what, double mine, double theirs,
                const std::string& referenceName, const std::optional<Limit>& limit) {
    // Above 1 the library is the costlier one: 24 µs against 20 µs gives 1.2, which a limit of 1.3
    // accepts. Without a limit the verdict stays empty and the row cannot count as a shortfall.
    const double ratio = mine / theirs;
    std::optional<bool> holds;
    if (limit) holds = limit->heldBy(ratio);
    report.add({group, what, micros(mine), referenceName + " " + micros(theirs), times(ratio),
                limit ? limit->text() : "", holds});
}

}  // namespace

void compare(Report& report, const std::string& group, const std::string& what, const Contender& library,
             const Contender& reference, const Targets& targets) {
    if (!library.failure.empty() || !reference.failure.empty()) {
        // When both failed, the library's reason is the one shown.
        const std::string& why = library.failure.empty() ? reference.failure : library.failure;
        report.missing(group, what + " beside " + reference.name, why);
        return;
    }
    const LatencyStats mine = library.samples.stats();
    const LatencyStats theirs = reference.samples.stats();
    compareOne(report, group, what + ", median", mine.medianMicros, theirs.medianMicros, reference.name,
               targets.median);
    compareOne(report, group, what + ", CPU per call", mine.cpuMicrosPerCall, theirs.cpuMicrosPerCall,
               reference.name, targets.cpu);
    if (targets.p99)
        compareOne(report, group, what + ", p99", mine.p99Micros, theirs.p99Micros, reference.name,
                   std::nullopt);
}

Contender tcpRoundTrips(const BenchSetup& setup, Report& report, const std::string& group, uint16_t port,
                        const Pacing& pacing, const TcpTargets& targets, std::optional<int> callerCore) {
    // Opened before pinning, so that no thread the library starts inherits it.
    TARNO_HANDLE handle = openTcp(port);
    RawLine raw = RawLine::tcp(port);
    std::vector<Contender> contenders;
    {
        const ThreadPinning pinning(callerCore);
        // Created while the pinning is in force, and measured before the block ends, because its
        // contender holds only a reference to it.
        VisaClient visa(setup.visa, "TCPIP::127.0.0.1::" + std::to_string(port) + "::SOCKET", "MEASure:IDLE",
                        "OK");
        // The comparisons below pick contenders by position: 0 is the library, 1 the raw socket, 2
        // the VISA client.
        contenders.push_back(libraryCalls("library over TCP", handle, idle));
        contenders.push_back(rawCalls("raw socket", raw, "MEASure:IDLE", "OK"));
        contenders.push_back(visaCalls("VISA client", visa));
        if (!pinning.pinned()) {
            // Marking them all makes measureInTurns skip every batch, so both comparisons report
            // this reason instead of figures from a wrong core.
            for (Contender& contender : contenders) contender.failure = "the caller could not be pinned";
        }
        measureInTurns(setup, pacing, contenders);
    }
    if (handle != nullptr) TARNO_close_handle(handle);
    compare(report, group, "TARNO_Idle", contenders[0], contenders[1], targets.raw);
    compare(report, group, "TARNO_Idle", contenders[0], contenders[2], targets.visa);
    // Only the name, failure and samples are of use to the caller; run must not be called again,
    // as its handle is closed.
    return std::move(contenders[0]);
}

}  // namespace tarno::bench

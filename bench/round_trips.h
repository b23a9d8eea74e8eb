#pragma once

// Round trips of one command through the library beside the same bytes over a
// bare descriptor and through a VISA client, all to the same peer, measured
// in turns so that they share the machine's moods; and how they are set side
// by side in the table.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench_setup.h"
#include "raw_line.h"
#include "samples.h"
#include "tarno.h"
#include "visa_client.h"

namespace tarno::bench {

// One way of making the round trip; run(batch, samples) times a batch.
struct Contender {
    std::string name;
    std::function<bool(const Batch&, Samples&)> run;
    std::string failure = {};  // set when it could not be measured
    Samples samples = {};
};

Contender libraryCalls(const std::string& name, TARNO_HANDLE handle, std::function<bool(TARNO_HANDLE)> call);
// line and client must outlive the contender.
Contender rawCalls(const std::string& name, RawLine& line, const std::string& command,
                   const std::string& reply);
Contender visaCalls(const std::string& name, VisaClient& client);

bool idle(TARNO_HANDLE handle);       // TARNO_Idle answered OK
bool completed(TARNO_HANDLE handle);  // TARNO_IsCompleted answered

// How much each contender is measured: a warm-up batch, then rounds of one
// batch each in turn. Batches end at their count or their time limit, so a
// slow peer or a slow contender bounds the row's time, not its count.
struct Pacing {
    size_t rounds = 5;
    Batch warmUp{200, std::chrono::milliseconds(200)};
    Batch round{2000, std::chrono::milliseconds(300)};
};

void measureInTurns(const BenchSetup& setup, const Pacing& pacing, std::vector<Contender>& contenders);

// A bound on the ratio library / reference: at most value, or below it.
struct Limit {
    double value;
    bool strictly = false;
    std::string text() const;
    bool heldBy(double ratio) const { return strictly ? ratio < value : ratio <= value; }
};

struct Targets {
    std::optional<Limit> median;
    std::optional<Limit> cpu;  // CPU time per call
    bool p99 = false;          // add the 99th percentiles (no target)
};

// The library's median, CPU per call and (when asked) 99th percentile beside
// the reference's, each with its target.
void compare(Report& report, const std::string& group, const std::string& what, const Contender& library,
             const Contender& reference, const Targets& targets);

// What the TCP rows hold the library to, beside each reference.
struct TcpTargets {
    Targets raw;
    Targets visa;
};

// Measures TARNO_Idle through a new library handle on 127.0.0.1:port beside a
// raw socket and the VISA client, and adds their rows; the library's
// contender afterwards (its handle closed). With a caller core, every
// contender calls from that core (the VISA client is started there), so that
// none is placed nearer the peer than another.
Contender tcpRoundTrips(const BenchSetup& setup, Report& report, const std::string& group, uint16_t port,
                        const Pacing& pacing, const TcpTargets& targets,
                        std::optional<int> callerCore = std::nullopt);

}  // namespace tarno::bench

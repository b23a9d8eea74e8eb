// Row 7: aggregate calls per second over many TCP handles, each with a caller
// thread of its own, beside as many raw sockets with a thread each, all to
// the same peer; measured in many short alternating turns, each pair started
// by the other side than the pair before, so that neither always follows the
// other and a drift of the machine's speed falls on both.

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench_setup.h"
#include "handles.h"
#include "parallel_calls.h"
#include "raw_line.h"

namespace tarno::bench {

namespace {

constexpr size_t kHandleCounts[] = {1, 4, 16, 64};
constexpr size_t kMostHandles = 64;
constexpr size_t kTargetFrom = 16;  // the handle count from which the target holds
constexpr double kLeast = 0.9;      // of the raw clients' rate
constexpr size_t kTurns = 8;
constexpr std::chrono::milliseconds kTurnLength{200};

std::string atLeastText() {
    char text[32];
    std::snprintf(text, sizeof text, "≥ %g×", kLeast);
    return text;
}

std::string handlesText(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

void addRows(Report& report, const std::string& group, size_t count, const Tally& library, const Tally& raw) {
    const std::string what = "TARNO_Idle, " + handlesText(count, "handle", "handles") + ", a caller each";
    if (library.failed || raw.failed)
        return report.missing(group, what, library.failed ? "a call failed" : "a raw call failed");
    const std::string reference = "raw " + handlesText(count, "socket", "sockets") + " ";
    const bool targeted = count >= kTargetFrom;
    const double ratio = library.rate() / raw.rate();
    report.add({group, what + ", calls", perSecond(library.rate()), reference + perSecond(raw.rate()),
                times(ratio), targeted ? atLeastText() : "",
                targeted ? std::optional<bool>(ratio >= kLeast) : std::nullopt});
    report.add({group, what + ", CPU per call", micros(library.cpuMicrosPerCall()),
                reference + micros(raw.cpuMicrosPerCall()),
                times(library.cpuMicrosPerCall() / raw.cpuMicrosPerCall()), "", std::nullopt});
}

}  // namespace

void aggregateRows(const BenchSetup& setup, Report& report) {
    const std::string group = "7 many TCP handles";
    // A TCP open waits a second for stale input: open them side by side.
    std::vector<TARNO_HANDLE> handles =
        openMany(kMostHandles, kMostHandles, [&](size_t) { return openTcp(setup.tcpPort); });
    std::vector<RawLine> raws;
    raws.reserve(kMostHandles);
    for (size_t i = 0; i < kMostHandles; ++i) {
        raws.push_back(RawLine::tcp(setup.tcpPort));
        if (!raws.back().valid()) break;
    }
    if (handles.size() != kMostHandles || raws.size() != kMostHandles || !raws.back().valid()) {
        closeAll(handles);
        return report.missing(group, "TARNO_Idle", "not every handle or socket opened");
    }

    // The library's side first, the raw sockets' second.
    const std::function<bool(size_t)> calls[] = {
        [&](size_t i) { return TARNO_Idle(handles[i]) == RESULT_OK; },
        [&](size_t i) { return raws[i].roundTrip("MEASure:IDLE\r\n", "OK"); }};
    std::vector<Tally> tallies[] = {std::vector<Tally>(std::size(kHandleCounts)),
                                    std::vector<Tally>(std::size(kHandleCounts))};
    const std::chrono::duration<double> length = kTurnLength * setup.effort;
    for (size_t turn = 0; turn < kTurns; ++turn) {
        for (size_t i = 0; i < std::size(kHandleCounts); ++i) {
            for (size_t next = 0; next < 2; ++next) {
                const size_t side = (turn + i + next) % 2;
                callFromThreads(kHandleCounts[i], length, calls[side], tallies[side][i]);
            }
        }
    }
    closeAll(handles);
    for (size_t i = 0; i < std::size(kHandleCounts); ++i)
        addRows(report, group, kHandleCounts[i], tallies[0][i], tallies[1][i]);
}

}  // namespace tarno::bench

// Row 7: aggregate calls per second over many TCP handles, each with a caller
// thread of its own, beside as many raw sockets with a thread each, all to
// the same peer; measured in many short alternating turns, each pair started
// by the other side than the pair before, so that neither always follows the
// other and a drift of the machine's speed falls on both.

#include <chrono>
#include <cstdio>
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

    const auto library = [&](size_t i) { return TARNO_Idle(handles[i]) == RESULT_OK; };
    const auto raw = [&](size_t i) { return raws[i].roundTrip("MEASure:IDLE\r\n", "OK"); };
    const std::chrono::duration<double> length = kTurnLength * setup.effort;
    std::vector<Tally> libraryTallies(std::size(kHandleCounts));
    std::vector<Tally> rawTallies(std::size(kHandleCounts));
    for (size_t turn = 0; turn < kTurns; ++turn) {
        for (size_t i = 0; i < std::size(kHandleCounts); ++i) {
            const bool libraryFirst = (turn + i) % 2 == 0;
            for (const bool libraryNow : {libraryFirst, !libraryFirst}) {
                if (libraryNow) {
                    callFromThreads(kHandleCounts[i], length, library, libraryTallies[i]);
                } else {
                    callFromThreads(kHandleCounts[i], length, raw, rawTallies[i]);
                }
            }
        }
    }
    closeAll(handles);
    for (size_t i = 0; i < std::size(kHandleCounts); ++i)
        addRows(report, group, kHandleCounts[i], libraryTallies[i], rawTallies[i]);
}

}  // namespace tarno::bench

// Fetching data and the whole measurement procedure.

#include <chrono>
#include <cstdio>
#include <exception>
#include <mutex>

#include "commands.h"
#include "interrupt.h"
#include "numbers.h"
#include "progress.h"

namespace tarno_cli {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kStopNotice =
    "tarno: interrupted: stopping the measurement (interrupt again to quit at once)\n";
constexpr const char* kQuitNotice =
    "tarno: interrupted again: quitting without stopping; the instrument may still be measuring\n";
// The reply time-out of STOP and IDLE when the process must end soon: both
// are written and answered well inside the 5 s Windows gives after a console
// close.
constexpr int32_t kUrgentReplyTimeoutMs = 1500;

// Cancels the instrument call in progress when the first interrupt comes, so
// that the stop follows at once instead of after the call's time-out; once
// the procedure is being ended, an interrupt cancels nothing (it would
// cancel the stop).
class CancelOnInterrupt {
public:
    void open(TARNO_HANDLE handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        handle_ = handle;
    }
    void interrupt() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (handle_ != nullptr && !ending_) TARNO_Cancel(handle_);
    }
    void procedureEnding() {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }

private:
    std::mutex mutex_;
    TARNO_HANDLE handle_ = nullptr;
    bool ending_ = false;
};

// Without -n the fallback is returned as it is, outside the check for 1 or more. planMeasurement
// asks only when -n is present, so its fallback of 0 is never used.
long long recordCount(const Context& context, long long fallback) {
    const auto n = context.options.value("-n");
    if (!n) return fallback;
    return parseWhole(*n, "-n", 1, 1LL << 62);
}

int fetch(Context& context) {
    context.arguments(0);
    const long long count = recordCount(context, 1);
    RecordStream stream(context.options.format);
    // Each record is printed before the next is fetched, so a failure on the third of five comes
    // after two have gone to the stream.
    for (long long i = 0; i < count; ++i) {
        FetchDataRecord data;
        context.check(TARNO_FetchData(context.handle(), &data), "TARNO_FetchData");
        stream.print(fetchRecord(data));
    }
    return kExitOk;
}

// A parameter list option checked against the fields of its record ('f'
// float, 'i' int32); all zero when absent.
std::vector<ListValue> params(const Context& context, const char* option, const std::string& kinds) {
    // Callers index the result without looking at its size, so both branches must give one entry
    // for each letter of kinds: "ffffffffi" needs nine.
    const auto text = context.options.value(option);
    return text ? parseTypedList(*text, kinds, option) : std::vector<ListValue>(kinds.size());
}

// Polls TARNO_IsCompleted until it reports 1, with a bar that shows the
// instrument is busy (the procedure's length is not known); false when
// interrupted.
bool waitForCompletion(Context& context, const char* label) {
    ProgressBar bar(label);
    const auto start = Clock::now();
    while (true) {
        int32_t completed = 0;
        context.check(TARNO_IsCompleted(context.handle(), &completed), "TARNO_IsCompleted");
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        char detail[32];
        std::snprintf(detail, sizeof detail, "%.0f s", elapsed);
        // Only a value of exactly 1 ends the wait; anything else polls again, with no time limit.
        // Completion is tested before the sleep, so a procedure that has just finished counts as
        // done even if an interrupt came during the poll.
        if (completed == 1) {
            bar.finish(std::string(detail) + ", done");
            return true;
        }
        bar.pulse(detail);
        if (!sleepUnlessInterrupted(std::chrono::milliseconds(500))) return false;
    }
}

struct MeasurementPlan {
    long long count;  // -1: until interrupted
    QtfScanParams qtf;
    PeakSweepParams sweep;
    OnPeakParams onPeak;
};

// Parses every option before measure opens the instrument, so a malformed list ends the command
// while there is nothing to stop.
MeasurementPlan planMeasurement(Context& context) {
    context.arguments(0);
    MeasurementPlan plan{};
    // -1 cannot clash with a count from the command line, because recordCount accepts 1 as the
    // lowest.
    plan.count = context.options.value("-n") ? recordCount(context, 0) : -1;
    // The letters, the choice of .real or .integer and the field order of the struct must change
    // together. Here eight 'f' make q[0] to q[7] real numbers and the final 'i' makes q[8] an
    // integer; the two lists below follow the same scheme.
    const auto q = params(context, "--qtf-params", "ffffffffi");
    plan.qtf = {q[0].real, q[1].real, q[2].real, q[3].real,   q[4].real,
                q[5].real, q[6].real, q[7].real, q[8].integer};
    const auto s = params(context, "--sweep-params", "ffiiiffffi");
    plan.sweep = {s[0].real, s[1].real, s[2].integer, s[3].integer, s[4].integer,
                  s[5].real, s[6].real, s[7].real,    s[8].real,    s[9].integer};
    const auto o = params(context, "--onpeak-params", "iffifiiiif");
    plan.onPeak = {o[0].integer, o[1].real,    o[2].real,    o[3].integer, o[4].real,
                   o[5].integer, o[6].integer, o[7].integer, o[8].integer, o[9].real};
    return plan;
}

// Warm-up, scan, fit, sweep, then records on the peak; returns early when
// interrupted, throws when a call or the output fails.
void runMeasurement(Context& context, const MeasurementPlan& plan) {
    TARNO_HANDLE handle = context.handle();
    if (context.options.flag("--skip-warmup")) context.check(TARNO_SkipWarmup(handle), "TARNO_SkipWarmup");
    // A negative result means the warm-up is over. Zero or more means an interrupt cut the wait
    // short, so the scan must not start. Skipping the warm-up does not bypass this wait: the
    // instrument still has to report a negative time.
    if (waitForWarmup(context) >= 0) return;

    context.check(TARNO_QTFScan(handle, &plan.qtf), "TARNO_QTFScan");
    if (!waitForCompletion(context, "QTF scan")) return;

    QfitRecord fit;
    context.check(TARNO_QFIT(handle, &fit), "TARNO_QFIT");
    // In table format the fit line joins the records on stdout; in the other formats it goes to
    // stderr, so that stdout carries nothing but records.
    writeOut(context.options.format == Format::Table ? stdout : stderr,
             "resonance: f_center " + floatText(fit.f_center) + "  FWH " + floatText(fit.FWH) + "  Q " +
                 floatText(fit.Q) + "\n");
    context.check(TARNO_PeakSweep(handle, &plan.sweep), "TARNO_PeakSweep");
    if (!waitForCompletion(context, "peak sweep")) return;

    context.check(TARNO_OnPeak(handle, &plan.onPeak), "TARNO_OnPeak");
    RecordStream stream(context.options.format);
    // An interrupt is looked for before each fetch. With a count of -1 that is the only way out
    // apart from an exception; a count of 3 fetches for i = 0, 1 and 2.
    for (long long i = 0; (plan.count < 0 || i < plan.count) && !interrupted(); ++i) {
        FetchDataRecord data;
        context.check(TARNO_FetchData(handle, &data), "TARNO_FetchData");
        stream.print(fetchRecord(data));
    }
}

// MEASure:STOP, then MEASure:IDLE; never throws. False, with a warning, when
// the instrument may not have stopped.
bool endProcedure(Context& context) {
    TARNO_HANDLE handle = context.handle();
    if (mustEndSoon()) TARNO_SetReplyTimeout(handle, kUrgentReplyTimeoutMs);
    const int32_t stopped = TARNO_Stop(handle);
    bool ok = stopped == RESULT_OK;
    if (!ok) reportFailure(CallFailed("TARNO_Stop", stopped, drainFailureTexts(handle)));
    // After a stop that went unanswered, the idle request would wait as long.
    if (stopped != RESULT_FAILED) {
        const int32_t idle = TARNO_Idle(handle);
        if (idle != RESULT_OK) {
            reportFailure(CallFailed("TARNO_Idle", idle, drainFailureTexts(handle)));
            ok = false;
        }
    }
    if (!ok)
        std::fprintf(stderr, "tarno: the stop was not confirmed: the instrument may still be measuring\n");
    return ok;
}

// Reports the failure that ended the run.
void reportEnding(const std::exception_ptr& failure) {
    // Rethrowing is what recovers the type of the stored exception. Handlers are tried in order,
    // so the one for CallFailed has to stay ahead of the general one to reach reportFailure.
    try {
        std::rethrow_exception(failure);
    } catch (const CallFailed& error) {
        reportFailure(error);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tarno: %s\n", error.what());
    }
}

int measure(Context& context) {
    const MeasurementPlan plan = planMeasurement(context);
    CancelOnInterrupt canceller;
    InterruptScope interruptScope(kStopNotice, kQuitNotice, [&canceller] { canceller.interrupt(); });
    canceller.open(context.handle());  // an open failure leaves nothing to stop
    std::exception_ptr failure;
    try {
        runMeasurement(context, plan);
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    // The procedure ends on the instrument however the run ended.
    canceller.procedureEnding();
    const bool stopped = endProcedure(context);
    if (failure) reportEnding(failure);
    if (interrupted()) {
        std::fprintf(stderr, "measurement stopped\n");
        return interruptExitStatus();
    }
    return failure || !stopped ? kExitCallFailed : kExitOk;
}

}  // namespace

int32_t waitForWarmup(Context& context) {
    int32_t remaining = 0;
    // The first reading comes before the bar is made, so an instrument that is already warm
    // returns without showing one.
    context.check(TARNO_WarmUp(context.handle(), &remaining), "TARNO_WarmUp");
    if (remaining < 0) return remaining;
    ProgressBar bar("warming up");
    // The first reading serves as the full length: starting from 120, a reading of 30 gives 1 -
    // 30/120 = 0.75. A first reading of 0 is replaced by 1 to avoid dividing by zero.
    const int32_t total = remaining > 0 ? remaining : 1;
    while (remaining >= 0) {
        bar.update(1.0 - static_cast<double>(remaining) / total, std::to_string(remaining) + " s left");
        // The reading returned here is zero or more, which is how runMeasurement tells an
        // interrupted wait from a finished one.
        if (!sleepUnlessInterrupted(std::chrono::milliseconds(1000))) return remaining;
        context.check(TARNO_WarmUp(context.handle(), &remaining), "TARNO_WarmUp");
    }
    bar.finish("done");
    return remaining;
}

std::vector<CommandSpec> measurementCommands() {
    return {
        {"fetch", "fetch [-n COUNT]", "fetch data records", "  -n COUNT   number of records (default 1)\n",
         fetch, "-n"},
        {"measure",
         "measure [-n COUNT] [--skip-warmup] [--qtf-params L] [--sweep-params L] [--onpeak-params L]",
         "run the whole measurement and print each data record",
         "  Waits for the warm-up, runs the QTF scan and shows the fit, runs the peak\n"
         "  sweep, then measures on the peak and prints each data record, for COUNT\n"
         "  records or until interrupted. However it ends (done, interrupted, a closed\n"
         "  output, a failed call) it first ends the procedure on the instrument with\n"
         "  TARNO_Stop and TARNO_Idle; an interrupt cancels the call in progress first.\n"
         "  A second interrupt quits at once.\n"
         "  -n COUNT          stop after COUNT records\n"
         "  --skip-warmup     end the warm-up early first\n"
         "  --qtf-params L    9 comma-separated QTF scan parameters: 8 numbers, then a\n"
         "                    whole number (default all 0)\n"
         "  --sweep-params L  10 peak sweep parameters: 2 numbers, 3 whole numbers,\n"
         "                    4 numbers, 1 whole number (default all 0)\n"
         "  --onpeak-params L 10 on-peak parameters: whole, 2 numbers, whole, number,\n"
         "                    4 whole numbers, number (default all 0)\n",
         measure, "-n --skip-warmup --qtf-params --sweep-params --onpeak-params"},
    };
}

}  // namespace tarno_cli

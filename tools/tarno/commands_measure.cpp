// Fetching data and the whole measurement procedure.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "commands.h"
#include "progress.h"

namespace tarno_cli {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> interrupted{false};

void onInterrupt(int) {
    interrupted.store(true);
}

// Sleeps up to duration, waking early on Ctrl-C; false when interrupted.
bool pause(std::chrono::milliseconds duration) {
    const auto end = Clock::now() + duration;
    while (Clock::now() < end) {
        if (interrupted.load()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return !interrupted.load();
}

long long recordCount(const Context& context, long long fallback) {
    const auto n = context.options.value("-n");
    if (!n) return fallback;
    const long long count = parseInteger(*n, "-n");
    if (count < 1) throw UsageError("-n must be at least 1");
    return count;
}

int fetch(Context& context) {
    const long long count = recordCount(context, 1);
    RecordStream stream(context.options.format);
    for (long long i = 0; i < count; ++i) {
        FetchDataRecord data;
        context.check(TARNO_FetchData(context.handle(), &data), "TARNO_FetchData");
        stream.print(fetchRecord(data));
    }
    return kExitOk;
}

template <size_t N>
std::vector<double> params(const Context& context, const char* option) {
    const auto text = context.options.value(option);
    return text ? parseList(*text, N, option) : std::vector<double>(N, 0.0);
}

// Polls TARNO_IsCompleted until it reports 1; false when interrupted.
bool waitForCompletion(Context& context, const char* label, double nominalSeconds) {
    ProgressBar bar(label);
    const auto start = Clock::now();
    while (true) {
        int32_t completed = 0;
        context.check(TARNO_IsCompleted(context.handle(), &completed), "TARNO_IsCompleted");
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        char detail[32];
        std::snprintf(detail, sizeof detail, "%.0f s", elapsed);
        if (completed == 1) {
            bar.finish(detail);
            return true;
        }
        bar.update(std::min(elapsed / nominalSeconds, 0.95), detail);
        if (!pause(std::chrono::milliseconds(500))) return false;
    }
}

int measure(Context& context) {
    const long long count = context.options.value("-n") ? recordCount(context, 0) : -1;  // -1: until Ctrl-C
    const std::vector<double> qtf = params<9>(context, "--qtf-params");
    const std::vector<double> sweep = params<10>(context, "--sweep-params");
    const std::vector<double> onPeak = params<10>(context, "--onpeak-params");
    std::FILE* info = context.options.format == Format::Table ? stdout : stderr;
    InterruptScope interruptScope;
    TARNO_HANDLE handle = context.handle();

    bool running = true;
    if (context.options.flag("--skip-warmup")) context.check(TARNO_SkipWarmup(handle), "TARNO_SkipWarmup");
    running = waitForWarmup(context) < 0;

    if (running) {
        const QtfScanParams p{
            static_cast<float>(qtf[0]), static_cast<float>(qtf[1]), static_cast<float>(qtf[2]),
            static_cast<float>(qtf[3]), static_cast<float>(qtf[4]), static_cast<float>(qtf[5]),
            static_cast<float>(qtf[6]), static_cast<float>(qtf[7]), static_cast<int32_t>(qtf[8])};
        context.check(TARNO_QTFScan(handle, &p), "TARNO_QTFScan");
        running = waitForCompletion(context, "QTF scan", 10.0);
    }
    if (running) {
        QfitRecord fit;
        context.check(TARNO_QFIT(handle, &fit), "TARNO_QFIT");
        std::fprintf(info, "resonance: f_center %g  FWH %g  Q %g\n", fit.f_center, fit.FWH, fit.Q);
        std::fflush(info);
        const PeakSweepParams p{static_cast<float>(sweep[0]),   static_cast<float>(sweep[1]),
                                static_cast<int32_t>(sweep[2]), static_cast<int32_t>(sweep[3]),
                                static_cast<int32_t>(sweep[4]), static_cast<float>(sweep[5]),
                                static_cast<float>(sweep[6]),   static_cast<float>(sweep[7]),
                                static_cast<float>(sweep[8]),   static_cast<int32_t>(sweep[9])};
        context.check(TARNO_PeakSweep(handle, &p), "TARNO_PeakSweep");
        running = waitForCompletion(context, "peak sweep", 10.0);
    }
    if (running) {
        const OnPeakParams p{static_cast<int32_t>(onPeak[0]), static_cast<float>(onPeak[1]),
                             static_cast<float>(onPeak[2]),   static_cast<int32_t>(onPeak[3]),
                             static_cast<float>(onPeak[4]),   static_cast<int32_t>(onPeak[5]),
                             static_cast<int32_t>(onPeak[6]), static_cast<int32_t>(onPeak[7]),
                             static_cast<int32_t>(onPeak[8]), static_cast<float>(onPeak[9])};
        context.check(TARNO_OnPeak(handle, &p), "TARNO_OnPeak");
        RecordStream stream(context.options.format);
        for (long long i = 0; (count < 0 || i < count) && !interrupted.load(); ++i) {
            FetchDataRecord data;
            context.check(TARNO_FetchData(handle, &data), "TARNO_FetchData");
            stream.print(fetchRecord(data));
        }
    }
    // End the measurement whichever way the loop ended.
    context.check(TARNO_Stop(handle), "TARNO_Stop");
    context.check(TARNO_Idle(handle), "TARNO_Idle");
    if (interrupted.load()) std::fprintf(stderr, "measurement stopped\n");
    return kExitOk;
}

}  // namespace

InterruptScope::InterruptScope() {
    interrupted.store(false);
    previousInt_ = std::signal(SIGINT, onInterrupt);
    previousTerm_ = std::signal(SIGTERM, onInterrupt);
}

InterruptScope::~InterruptScope() {
    std::signal(SIGINT, previousInt_);
    std::signal(SIGTERM, previousTerm_);
}

int32_t waitForWarmup(Context& context) {
    int32_t remaining = 0;
    context.check(TARNO_WarmUp(context.handle(), &remaining), "TARNO_WarmUp");
    if (remaining < 0) return remaining;
    ProgressBar bar("warming up");
    const int32_t total = remaining > 0 ? remaining : 1;
    while (remaining >= 0) {
        bar.update(1.0 - static_cast<double>(remaining) / total, std::to_string(remaining) + " s left");
        if (!pause(std::chrono::milliseconds(1000))) return remaining;
        context.check(TARNO_WarmUp(context.handle(), &remaining), "TARNO_WarmUp");
    }
    bar.finish("done");
    return remaining;
}

std::vector<CommandSpec> measurementCommands() {
    return {
        {"fetch", "fetch [-n COUNT]", "fetch data records", "  -n COUNT   number of records (default 1)\n",
         fetch},
        {"measure",
         "measure [-n COUNT] [--skip-warmup] [--qtf-params L] [--sweep-params L] [--onpeak-params L]",
         "run the whole measurement and print each data record",
         "  Waits for the warm-up, runs the QTF scan and shows the fit, runs the peak\n"
         "  sweep, then measures on the peak and prints each data record, for COUNT\n"
         "  records or until Ctrl-C, and ends with TARNO_Stop and TARNO_Idle.\n"
         "  -n COUNT          stop after COUNT records\n"
         "  --skip-warmup     end the warm-up early first\n"
         "  --qtf-params L    9 comma-separated QTF scan parameters (default all 0)\n"
         "  --sweep-params L  10 comma-separated peak sweep parameters (default all 0)\n"
         "  --onpeak-params L 10 comma-separated on-peak parameters (default all 0)\n",
         measure},
    };
}

}  // namespace tarno_cli

// One command round trip on a simulation handle: TARNO_IsCompleted through
// the library, beside the simulator alone answering the same bytes.

#include <benchmark/benchmark.h>

#include <string>

#include "simulator/simulator.h"
#include "tarno.h"

namespace {

constexpr char kText[] = "MEASure:COMPlete?";

void TarnoIsCompleted(benchmark::State& state) {
    TARNO_Init(1);
    const TARNO_HANDLE handle = TARNO_open_socket("simulated", 0);
    if (handle == nullptr) return state.SkipWithError("no simulated handle");
    int32_t completed = 0;
    for (auto _ : state) {
        if (TARNO_IsCompleted(handle, &completed) != RESULT_OK || completed != 1) {
            TARNO_close_handle(handle);
            return state.SkipWithError("TARNO_IsCompleted failed");
        }
    }
    TARNO_close_handle(handle);
}

// The simulator's own share: the text and the line end written as the engine
// writes them, the reply "1" CR LF read back.
void SimulatorBytesOnly(benchmark::State& state) {
    tarno::simulator instrument;
    char reply[1024];
    for (auto _ : state) {
        instrument.write(kText, sizeof kText - 1);
        instrument.write("\r\n", 2);
        std::string bytes;
        while (bytes.size() < 3) {
            instrument.wait_for_output(std::chrono::milliseconds(50));
            bytes.append(reply, static_cast<size_t>(instrument.read(reply, sizeof reply)));
        }
        if (bytes != "1\r\n") return state.SkipWithError("unexpected reply");
    }
}

}  // namespace

BENCHMARK(TarnoIsCompleted)->Unit(benchmark::kMicrosecond);
BENCHMARK(SimulatorBytesOnly)->Unit(benchmark::kMicrosecond);

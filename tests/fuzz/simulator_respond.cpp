// The simulated instrument on arbitrary bytes from the host: its line
// assembly and respond, whatever the lines say. The input is written as it
// stands (in two writes, split where its first byte says), then a line end
// and a marker command. The marker must be answered last and within the
// deadline; the output must be whole reply lines, at most one per line
// written, none longer than the reply buffer.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "simulator/simulator.h"
#include "simulator/time_scale.h"

using namespace tarno;
using namespace tarno::fuzz;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kMarker = "MEASURE:QFIT?";
constexpr std::string_view kMarkerReply = "f_center=12500,FWH=0,Q=2100";
constexpr size_t kLongestReply = 1024;
// The instrument's delays (a second after each data fetch, its countdowns)
// would make every input slow; a thousandth keeps their order.
constexpr int32_t kSpeedUp = 1000;

size_t lineEnds(std::string_view bytes) {
    size_t count = 0;
    for (size_t i = 1; i < bytes.size(); ++i) {
        if (bytes[i - 1] == '\r' && bytes[i] == '\n') {
            ++count;
            ++i;  // a CR LF pair ends one line; its LF cannot start another pair
        }
    }
    return count;
}

void write(simulator& instrument, std::string_view bytes) {
    FUZZ_CHECK(instrument.write(bytes.data(), static_cast<int32_t>(bytes.size())) ==
               static_cast<int32_t>(bytes.size()));
}

bool endsWithMarkerReply(const std::string& output) {
    const std::string last = std::string(kMarkerReply) + "\r\n";
    return output.size() >= last.size() &&
           output.compare(output.size() - last.size(), last.size(), last) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool fast = (set_simulated_speed_up(kSpeedUp), true);
    static_cast<void>(fast);
    const std::string_view input = asText(data, size);
    const size_t split = size == 0 ? 0 : static_cast<unsigned char>(input[0]) % (size + 1);
    const std::string tail = "\r\n" + std::string(kMarker) + "\r\n";

    simulator instrument;
    write(instrument, input.substr(0, split));
    write(instrument, input.substr(split));
    write(instrument, tail);

    std::string output;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    while (!endsWithMarkerReply(output)) {
        FUZZ_CHECK(Clock::now() < deadline);
        instrument.wait_for_output(std::chrono::milliseconds(10));
        char block[1024];
        const int32_t count = instrument.read(block, sizeof block);
        FUZZ_CHECK(count >= 0 && count <= static_cast<int32_t>(sizeof block));
        output.append(block, static_cast<size_t>(count));
    }

    size_t replies = 0;
    for (size_t start = 0; start < output.size(); ++replies) {
        const size_t end = output.find("\r\n", start);
        FUZZ_CHECK(end != std::string::npos);
        FUZZ_CHECK(end - start <= kLongestReply);
        start = end + 2;
    }
    const std::string written = std::string(input) + tail;
    FUZZ_CHECK(replies <= lineEnds(written));
    return 0;
}

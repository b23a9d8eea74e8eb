// The simulated instrument's line assembly on arbitrary bytes, against a
// reference: a line is the bytes before the first CR LF after the previous
// line; one of at most 1022 bytes is handed on, cut at its first zero byte;
// a longer one is dropped whole.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "simulator/line_buffer.h"

using namespace tarno;
using namespace tarno::fuzz;

namespace {

constexpr size_t kLongestLine = line_buffer::capacity - 2;

std::vector<std::string> referenceLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string pending;
    for (char byte : bytes) {
        pending += byte;
        if (pending.size() < 2 || pending.compare(pending.size() - 2, 2, "\r\n") != 0) continue;
        pending.resize(pending.size() - 2);
        if (pending.size() <= kLongestLine) lines.emplace_back(pending.c_str());
        pending.clear();
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = asText(data, size);
    line_buffer buffer;
    std::vector<std::string> lines;
    for (char byte : bytes) buffer.feed(byte, [&](std::string_view line) { lines.emplace_back(line); });
    FUZZ_CHECK(lines == referenceLines(bytes));
    return 0;
}

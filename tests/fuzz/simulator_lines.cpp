// The simulated instrument's line assembly on arbitrary bytes, against a
// reference: a line is the bytes before the first CR LF after the previous
// line; one of at most 1022 bytes is handed on, cut at its first zero byte;
// a longer one is dropped whole. Either way feed reports the byte that ends it.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "simulator/line_buffer.h"

using namespace tarno;
using namespace tarno::fuzz;

namespace {

constexpr size_t kLongestLine = line_buffer::capacity - 2;

struct Framing {
    std::vector<std::string> lines;  // handed on
    std::vector<size_t> ends;        // offsets of the bytes that end a line
    bool operator==(const Framing& other) const { return lines == other.lines && ends == other.ends; }
};

Framing reference(std::string_view bytes) {
    Framing framing;
    std::string pending;
    for (size_t offset = 0; offset < bytes.size(); ++offset) {
        pending += bytes[offset];
        if (pending.size() < 2 || pending.compare(pending.size() - 2, 2, "\r\n") != 0) continue;
        pending.resize(pending.size() - 2);
        if (pending.size() <= kLongestLine) framing.lines.emplace_back(pending.c_str());
        framing.ends.push_back(offset);
        pending.clear();
    }
    return framing;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = asText(data, size);
    line_buffer buffer;
    Framing framing;
    for (size_t offset = 0; offset < bytes.size(); ++offset) {
        const size_t handed = framing.lines.size();
        const bool ended =
            buffer.feed(bytes[offset], [&](std::string_view line) { framing.lines.emplace_back(line); });
        // A line handed on is reported as ended by the same byte.
        FUZZ_CHECK(framing.lines.size() == handed || ended);
        if (ended) framing.ends.push_back(offset);
    }
    FUZZ_CHECK(framing == reference(bytes));
    return 0;
}

// The framing of reads into lines over arbitrary byte streams in arbitrary
// chunkings. The input is a run of chunks, each a length byte and then that
// many bytes (255: a full 1024-byte block of the bytes that follow; 254: a
// 1024-byte block of one repeated byte, so that the cap on a line that never
// ends is within reach). Every chunk is one read. The lines must be those of
// a reference framing of the whole stream: each CR LF ends one line; a line
// longer than kMaxLineBytes is marked too long and keeps no text.

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "fuzz_support.h"

using namespace tarno;
using namespace tarno::fuzz;

namespace {

std::vector<std::string> chunksOf(std::string_view input) {
    std::vector<std::string> chunks;
    size_t at = 0;
    while (at < input.size()) {
        const unsigned char code = static_cast<unsigned char>(input[at++]);
        if (code == 254) {
            if (at == input.size()) break;
            chunks.emplace_back(static_cast<size_t>(kReadBlockSize), input[at++]);
            continue;
        }
        const size_t wanted = code == 255 ? static_cast<size_t>(kReadBlockSize) : code;
        const size_t length = std::min(wanted, input.size() - at);
        chunks.emplace_back(input.substr(at, length));
        at += length;
    }
    return chunks;
}

struct Expected {
    bool tooLong = false;
    std::string text;
};

// Each CR LF of the whole stream ends one line, whatever the reads.
std::vector<Expected> referenceLines(const std::vector<std::string>& reads) {
    std::string stream;
    for (const std::string& read : reads) stream += read;
    std::vector<Expected> lines;
    size_t start = 0;
    while (true) {
        const size_t end = stream.find("\r\n", start);
        if (end == std::string::npos) break;
        const size_t length = end - start;
        if (length > kMaxLineBytes) {
            lines.push_back({true, std::string()});
        } else {
            lines.push_back({false, stream.substr(start, length)});
        }
        start = end + 2;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> chunks = chunksOf(asText(data, size));
    const std::vector<Expected> expected = referenceLines(chunks);

    ReplyFramer framer;
    std::vector<ReplyEntry> lines;
    for (const std::string& chunk : chunks) framer.add(chunk.data(), chunk.size(), lines);
    FUZZ_CHECK(lines.size() == expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        FUZZ_CHECK((lines[i].kind == ReplyEntry::Kind::TooLong) == expected[i].tooLong);
        FUZZ_CHECK(lines[i].text == expected[i].text);
        // A line takes no more memory than its text needs, whatever came
        // before it.
        FUZZ_CHECK(lines[i].text.capacity() <= lines[i].text.size() + 4096 + 32);
    }
    return 0;
}

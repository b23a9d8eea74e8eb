// The reader's framing over arbitrary byte streams in arbitrary chunkings.
// The input is a run of chunks, each a length byte and then that many bytes
// (255: a full 1024-byte block of the bytes that follow; 254: a 1024-byte
// block of one repeated byte, so that the cap on a line that never ends is
// within reach). Every chunk is one read. The replies the engine hands to
// commands must be those of a reference framing of the same reads: after
// each read, if the accumulated bytes end with CR LF they are one line
// without that CR LF; a line longer than kMaxLineBytes refuses its command;
// of the queued lines only the newest within the queue's bounds stay;
// transport-error texts never reach a command.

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

std::vector<Expected> referenceReplies(const std::vector<std::string>& reads) {
    std::deque<Expected> replies;
    size_t bytes = 0;
    std::string line;
    for (const std::string& read : reads) {
        line += read;
        if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) continue;
        line.resize(line.size() - 2);
        const bool tooLong = line.size() > kMaxLineBytes;
        if (tooLong) line.clear();
        bytes += line.size();
        replies.push_back({tooLong, std::move(line)});
        line.clear();
        while (replies.size() > kMaxQueuedReplies || bytes > kMaxQueuedReplyBytes) {
            bytes -= replies.front().text.size();
            replies.pop_front();
        }
    }
    return {replies.begin(), replies.end()};
}

bool isTransportErrorText(const std::string& text) {
    return text.compare(0, kCommunicationError.size(), kCommunicationError) == 0;
}

// Takes the reply the engine hands it.
class CaptureCommand : public ICommand {
public:
    CaptureCommand() : ICommand("CAPTURE") {}
    void onReply(const std::string& reply) noexcept override {
        received = reply;
        succeeded = true;
        finished = true;
    }
    std::string received;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> chunks = chunksOf(asText(data, size));
    const std::vector<Expected> expected = referenceReplies(chunks);

    FuzzTransport transport;
    // Every reply is queued before the commands that take it, so a command
    // either finds its reply at once or none is coming.
    transport.setReplyTimeout(std::chrono::milliseconds(0));
    for (const std::string& chunk : chunks) transport.feed(chunk);
    transport.collectAvailable();

    // One command per reply that reaches a command, then one that finds none:
    // its failure text is the last transport-error text it passed over.
    size_t next = 0;
    while (true) {
        std::string skipped;
        while (next < expected.size() && !expected[next].tooLong &&
               isTransportErrorText(expected[next].text)) {
            skipped = expected[next++].text;
        }
        CaptureCommand command;
        FUZZ_CHECK(transport.enqueue(&command));
        FUZZ_CHECK(command.finished);
        if (next == expected.size()) {
            FUZZ_CHECK(!command.succeeded && command.transportFailed);
            FUZZ_CHECK(command.failureText == skipped);
            break;
        }
        if (expected[next].tooLong) {
            FUZZ_CHECK(!command.succeeded && !command.transportFailed);
            FUZZ_CHECK(command.failureText == "CAPTURE" + std::string(kReplyTooLongSuffix));
        } else {
            FUZZ_CHECK(command.succeeded);
            FUZZ_CHECK(command.received == expected[next].text);
        }
        ++next;
    }
    return 0;
}

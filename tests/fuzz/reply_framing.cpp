// The reader's framing over arbitrary byte streams in arbitrary chunkings.
// The input is a run of chunks, each a length byte and then that many bytes
// (255: a full 1024-byte block of the bytes that follow; 254: a 1024-byte
// block of one repeated byte, so that the cap on a line that never ends is
// within reach). Every chunk is one read. The replies the engine hands to
// commands must be those of a reference framing of the same reads: after
// each read, if the accumulated bytes end with CR LF they are one reply
// without that CR LF; a partial line beyond kMaxLineBytes is dropped;
// transport-error texts never reach a command.

#include <chrono>
#include <cstdint>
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

std::vector<std::string> referenceReplies(const std::vector<std::string>& reads) {
    std::vector<std::string> replies;
    std::string line;
    for (const std::string& read : reads) {
        line += read;
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
            replies.push_back(line.substr(0, line.size() - 2));
            line.clear();
        } else if (line.size() > kMaxLineBytes) {
            line.clear();
        }
    }
    return replies;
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
        done.notify();
    }
    std::string received;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> chunks = chunksOf(asText(data, size));
    const std::vector<std::string> expected = referenceReplies(chunks);

    FuzzTransport transport;
    // Every reply is queued before the commands that take it, so a command
    // either finds its reply at once or none is coming.
    transport.setReplyTimeout(std::chrono::milliseconds(0));
    transport.startReader();
    for (const std::string& chunk : chunks) transport.feed(chunk);
    transport.waitUntilDrained();

    // One command per reply that reaches a command, then one that finds none:
    // its failure text is the last transport-error text it passed over.
    size_t next = 0;
    while (true) {
        std::string skipped;
        while (next < expected.size() && isTransportErrorText(expected[next])) skipped = expected[next++];
        CaptureCommand command;
        FUZZ_CHECK(transport.enqueue(&command));
        command.done.wait();
        if (next == expected.size()) {
            FUZZ_CHECK(!command.succeeded && command.transportFailed);
            FUZZ_CHECK(command.failureText == skipped);
            break;
        }
        FUZZ_CHECK(command.succeeded);
        FUZZ_CHECK(command.received == expected[next]);
        ++next;
    }
    return 0;
}

// The failure-text queue keeps only the newest texts within its bounds, in
// entries and in bytes; lines between calls are not kept at all.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/instrument_call.h"
#include "core/error_queue.h"
#include "core/reply_framer.h"
#include "support/error_texts.h"
#include "support/handles.h"
#include "support/scripted_transport.h"

namespace tarno {
namespace {

using test::takeAllErrors;

struct Flood {
    const char* name;
    size_t count;      // texts pushed, numbered from 0
    size_t textBytes;  // the length of each
    size_t firstKept;  // the number of the oldest text left
};

std::string numbered(size_t number, size_t length) {
    std::string text = std::to_string(number) + ":";
    text.resize(std::max(length, text.size()), 'x');
    return text;
}

// Bounds of both queues: entries and bytes. Each case lists the oldest text
// that must be left; everything after it, in order, must be left too.
std::vector<Flood> floodsFor(size_t maxEntries, size_t maxBytes) {
    const size_t big = 1024 * 1024;
    return {
        {"within both bounds", maxEntries, 10, 0},
        {"one entry too many", maxEntries + 1, 10, 1},
        {"far too many entries", 3 * maxEntries, 10, 2 * maxEntries},
        {"bytes bound first", maxBytes / big + 3, big, 3},
        {"one text beyond the byte bound", 1, maxBytes + 1, 0},
    };
}

TEST(ErrorQueue, KeepsTheNewestTextsWithinItsBounds) {
    takeAllErrors();
    for (const Flood& flood : floodsFor(kMaxQueuedErrors, kMaxQueuedErrorBytes)) {
        SCOPED_TRACE(flood.name);
        for (size_t i = 0; i < flood.count; ++i) pushError(numbered(i, flood.textBytes));
        std::vector<std::string> expected;
        for (size_t i = flood.firstKept; i < flood.count; ++i)
            expected.push_back(numbered(i, flood.textBytes));
        EXPECT_EQ(takeAllErrors(), expected);
    }
}

// Lines that pile up between calls (an instrument with echo on, or one that
// streams) are dropped as they are read, here by the read before the write of
// a transport without idle watch: the next command takes its own reply, and
// nothing of the flood is kept.
TEST(ReplyFlood, ACommandAfterAFloodBetweenCallsTakesItsOwnReply) {
    test::ScriptedTransport transport(
        [](const std::string& line) { return std::vector<std::string>{"R:" + line + "\r\n"}; });
    for (size_t i = 0; i < 5000; ++i) transport.feed("L" + std::to_string(i) + "\r\n");
    char reply[32] = {};
    SingleStringReturnCommand command("Q", reply, sizeof reply);
    ASSERT_EQ(execute(transport, command), RESULT_OK);
    EXPECT_EQ(std::string(reply), "R:Q");
}

}  // namespace
}  // namespace tarno

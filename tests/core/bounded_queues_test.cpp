// The reply queue and the failure-text queue keep only the newest entries
// within their bounds, in entries and in bytes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/instrument_call.h"
#include "core/error_queue.h"
#include "core/reply_queue.h"
#include "support/error_texts.h"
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

TEST(ReplyQueue, KeepsTheNewestEntriesWithinItsBounds) {
    for (const Flood& flood : floodsFor(kMaxQueuedReplies, kMaxQueuedReplyBytes)) {
        SCOPED_TRACE(flood.name);
        ReplyQueue queue;
        for (size_t i = 0; i < flood.count; ++i)
            queue.push({ReplyEntry::Kind::Line, numbered(i, flood.textBytes)});
        EXPECT_LE(queue.size(), kMaxQueuedReplies);
        ASSERT_EQ(queue.size(), flood.count - flood.firstKept);
        for (size_t i = flood.firstKept; i < flood.count; ++i) {
            ReplyEntry entry;
            ASSERT_TRUE(queue.pop(entry));
            EXPECT_EQ(entry.text, numbered(i, flood.textBytes));
        }
        EXPECT_TRUE(queue.empty());
        EXPECT_EQ(queue.bytes(), 0u);
    }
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
// streams): the next command is matched to the newest line kept.
TEST(ReplyQueue, ACommandAfterAFloodTakesTheOldestLineKept) {
    test::ScriptedTransport transport;
    const size_t lines = kMaxQueuedReplies + 500;
    for (size_t i = 0; i < lines; ++i) transport.feed("L" + std::to_string(i) + "\r\n");
    transport.collectAvailable();
    char reply[32] = {};
    SingleStringReturnCommand command("Q", reply, sizeof reply);
    ASSERT_EQ(execute(toHandle(&transport), command), RESULT_OK);
    EXPECT_EQ(std::string(reply), "L" + std::to_string(lines - kMaxQueuedReplies));
}

}  // namespace
}  // namespace tarno

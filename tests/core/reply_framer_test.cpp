// A line begun before the framer: its rest ends it, a CR LF cut between the
// discarded bytes and the next read included, and the lines after it frame as
// usual.

#include "core/reply_framer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarno {
namespace {

std::vector<std::string> linesOf(ReplyFramer& framer, const std::string& bytes) {
    std::vector<ReplyEntry> completed;
    framer.add(bytes.data(), bytes.size(), completed);
    std::vector<std::string> lines;
    for (const ReplyEntry& entry : completed) {
        EXPECT_EQ(entry.kind, ReplyEntry::Kind::Line);
        lines.push_back(entry.text);
    }
    return lines;
}

TEST(ReplyFramer, ADiscardedLineIsHeldUntilItsRestEndsIt) {
    ReplyFramer framer;
    framer.startDiscardedLine(false);
    EXPECT_TRUE(framer.holdsPartialLine());
    EXPECT_TRUE(linesOf(framer, "the rest").empty());
    EXPECT_EQ(linesOf(framer, "\r\nOK\r\n"), (std::vector<std::string>{"the rest", "OK"}));
    EXPECT_FALSE(framer.holdsPartialLine());
}

TEST(ReplyFramer, ADiscardedLineCutAfterItsCrEndsAtTheNextLf) {
    ReplyFramer framer;
    framer.startDiscardedLine(true);
    EXPECT_TRUE(framer.holdsPartialLine());
    EXPECT_EQ(linesOf(framer, "\nOK\r\n"), (std::vector<std::string>{"", "OK"}));
    EXPECT_FALSE(framer.holdsPartialLine());
}

TEST(ReplyFramer, ADiscardedLineTakesThePlaceOfTheLineHeld) {
    ReplyFramer framer;
    EXPECT_TRUE(linesOf(framer, "held").empty());
    framer.startDiscardedLine(false);
    EXPECT_EQ(linesOf(framer, "rest\r\n"), (std::vector<std::string>{"rest"}));
}

}  // namespace
}  // namespace tarno

#pragma once

// What the instrument sends, on its way to the commands: the framing of reads
// into reply lines.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarno {

// A line longer than this (without its line end) is never a reply: its bytes
// are dropped as they come, and its line end refuses the command it reaches.
inline constexpr size_t kMaxLineBytes = 1024 * 1024;
// Follows the command text in the failure text of a command whose reply line
// was too long.
inline constexpr std::string_view kReplyTooLongSuffix =
    " command execute failed. Received message was longer than 1048576 bytes";

struct ReplyEntry {
    enum class Kind { Line, TooLong };
    Kind kind = Kind::Line;
    std::string text;  // the line without its end; empty when TooLong
};

// Frames reads into lines: every CR LF ends one line, wherever the reads cut
// the bytes (a CR at the end of one read and the LF at the start of the next
// included). The memory kept between reads is the unfinished line, at most
// about kMaxLineBytes; a line handed out takes no more memory than its text
// needs.
class ReplyFramer {
public:
    // Adds the bytes of one read; appends each line they complete (or each
    // line too long) to completed.
    void add(const char* data, size_t count, std::vector<ReplyEntry>& completed);
    // Starts a line whose first bytes never reached the framer (they were
    // read and discarded elsewhere), in place of any line held: it is held as
    // unfinished until its line end. afterCr: the last of those bytes was a
    // CR, so that an LF first in the next read ends the line.
    void startDiscardedLine(bool afterCr);
    // True while bytes of an unfinished line are held (or being dropped).
    bool holdsPartialLine() const { return !line_.empty() || dropped_ != 0; }

private:
    void complete(std::vector<ReplyEntry>& completed);

    std::string line_;
    // Bytes of the current line already dropped: non-zero once it is too
    // long, or when it began with discarded bytes.
    size_t dropped_ = 0;
};

}  // namespace tarno

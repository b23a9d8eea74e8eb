#pragma once

// What the instrument sends, on its way to the commands: the framing of reads
// into reply lines, and the bounded queue of lines waiting for a command.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace tarno {

// A line longer than this (without its line end) is never a reply: its bytes
// are dropped as they come, and its line end refuses the command it reaches.
inline constexpr size_t kMaxLineBytes = 1024 * 1024;
// The reply queue keeps at most this many entries and bytes; beyond either
// bound the oldest entries are dropped, so matching by order goes on with the
// newest.
inline constexpr size_t kMaxQueuedReplies = 1024;
inline constexpr size_t kMaxQueuedReplyBytes = 4 * kMaxLineBytes;
// Follows the command text in the failure text of a command whose reply line
// was too long.
inline constexpr std::string_view kReplyTooLongSuffix =
    " command execute failed. Received message was longer than 1048576 bytes";

struct ReplyEntry {
    // None only outside the queue: no entry was made.
    enum class Kind { Line, TooLong, TransportError, None };
    Kind kind = Kind::Line;
    std::string text;  // the line without its end, or the transport-error text
};

class ReplyQueue {
public:
    // Appends the entry, then drops the oldest while a bound is exceeded (the
    // entry itself always stays).
    void push(ReplyEntry entry);
    // Moves the oldest entry out; false when there is none.
    bool pop(ReplyEntry& entry);
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    size_t bytes() const { return bytes_; }

private:
    std::deque<ReplyEntry> entries_;
    size_t bytes_ = 0;
};

// Frames reads into lines: a line ends when the bytes gathered so far end
// with CR LF right after a read, so a CR LF inside one read stays in the data.
class ReplyFramer {
public:
    // Adds the bytes of one read; true when they complete a line (or a line
    // too long), which is then moved into completed.
    bool add(const char* data, size_t count, ReplyEntry& completed);

private:
    std::string line_;
    // Bytes of the current line already dropped; non-zero once it is too long.
    size_t dropped_ = 0;
};

}  // namespace tarno

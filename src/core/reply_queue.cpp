/*
 * Gathers bytes from successive reads into reply lines, and holds entries until they are taken,
 * oldest first. ReplyFramer carries an unfinished line from one add to the next, while ReplyQueue
 * keeps bytes_ equal to the summed text sizes of its entries. Neither class locks, so threads
 * sharing one must serialise their calls.
 */
#include "core/reply_queue.h"

namespace tarno {

void ReplyQueue::push(ReplyEntry entry) {
    // Read before the move, which leaves entry.text unspecified.
    const size_t size = entry.text.size();
    entries_.push_back(std::move(entry));
    bytes_ += size;
    while (entries_.size() > 1 && (entries_.size() > kMaxQueuedReplies || bytes_ > kMaxQueuedReplyBytes)) {
        bytes_ -= entries_.front().text.size();
        entries_.pop_front();
    }
}

bool ReplyQueue::pop(ReplyEntry& entry) {
    if (entries_.empty()) return false;
    entry = std::move(entries_.front());
    entries_.pop_front();
    bytes_ -= entry.text.size();
    return true;
}

bool ReplyFramer::add(const char* data, size_t count, ReplyEntry& completed) {
    line_.append(data, count);
    const size_t size = line_.size();
    if (size >= 2 && line_[size - 2] == '\r' && line_[size - 1] == '\n') {
        if (dropped_ + size - 2 > kMaxLineBytes) {
            completed.kind = ReplyEntry::Kind::TooLong;
            completed.text.clear();
        } else {
            line_.resize(size - 2);
            completed.kind = ReplyEntry::Kind::Line;
            completed.text = std::move(line_);
        }
        // Needed after the move too, as a moved-from string has unspecified content.
        line_.clear();
        dropped_ = 0;
        return true;
    }
    if (size > kMaxLineBytes) {
        // The last byte stays: it may be the CR of a line end split across
        // two reads.
        dropped_ += size - 1;
        line_.erase(0, size - 1);
    }
    return false;
}

}  // namespace tarno

#include "core/reply_framer.h"

#include <cstring>

namespace tarno {

namespace {

// A line whose buffer is this much larger than its text is copied out, so
// that the buffer of a long line does not travel with a short one.
constexpr size_t kSpareBytesKept = 4096;

}  // namespace

void ReplyFramer::add(const char* data, size_t count, std::vector<ReplyEntry>& completed) {
    while (count > 0) {
        const void* found = std::memchr(data, '\n', count);
        const size_t piece =
            found == nullptr ? count : static_cast<size_t>(static_cast<const char*>(found) - data) + 1;
        line_.append(data, piece);
        data += piece;
        count -= piece;
        const size_t size = line_.size();
        if (found != nullptr && size >= 2 && line_[size - 2] == '\r') {
            complete(completed);
        } else if (size > kMaxLineBytes + 1) {
            // Too long whatever follows. The last byte stays: it may be the
            // CR of a line end split across two reads.
            dropped_ += size - 1;
            line_.erase(0, size - 1);
        }
    }
}

void ReplyFramer::startDiscardedLine(bool afterCr) {
    // A CR is held as the first half of a line end; the other discarded
    // bytes count as one dropped byte.
    line_.assign(afterCr ? "\r" : "");
    dropped_ = afterCr ? 0 : 1;
}

void ReplyFramer::complete(std::vector<ReplyEntry>& completed) {
    const size_t length = dropped_ + line_.size() - 2;
    ReplyEntry& entry = completed.emplace_back();
    if (length > kMaxLineBytes) {
        entry.kind = ReplyEntry::Kind::TooLong;
        std::string().swap(line_);
    } else {
        line_.resize(line_.size() - 2);
        entry.kind = ReplyEntry::Kind::Line;
        if (line_.capacity() > line_.size() + kSpareBytesKept) {
            entry.text.assign(line_);
            std::string().swap(line_);
        } else {
            entry.text = std::move(line_);
        }
    }
    line_.clear();
    dropped_ = 0;
}

}  // namespace tarno

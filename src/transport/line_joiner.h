#pragma once

// The engine writes a command's text and then its line end. A transport that
// would rather send the line in one piece holds a short text back until its
// line end comes, so that the instrument gets it in one write and wakes once;
// the bytes are the same either way.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarno {

class LineJoiner {
public:
    // A text this long or shorter is held.
    static constexpr size_t kLongestHeld = 512;

    // True when data is a short text, now held: the caller reports it written.
    bool holds(const char* data, int32_t length) {
        if (!goesOn(data, length) || !held_.empty() || static_cast<size_t>(length) > kLongestHeld)
            return false;
        held_.assign(data, static_cast<size_t>(length));
        return true;
    }

    // Writes data with send(bytes, count), after the held text: in one write
    // with it (data being its line end), or alone when nothing is held. The
    // result of the last send, or of the first that failed.
    template <class Send>
    int32_t writeAfterHeld(const char* data, int32_t length, Send&& send) {
        if (held_.empty() || length <= 0 || data == nullptr) return send(data, length);
        if (static_cast<size_t>(length) > INT32_MAX - held_.size()) {
            // Too long for one write: the text goes first.
            const int32_t result = send(held_.data(), static_cast<int32_t>(held_.size()));
            held_.clear();
            return result < 0 ? result : send(data, length);
        }
        // Both buffers keep their room, so that a line costs no allocation
        // once one as long has been sent.
        line_.assign(held_);
        held_.clear();
        line_.append(data, static_cast<size_t>(length));
        return send(line_.data(), static_cast<int32_t>(line_.size()));
    }

    // True when data is a text without its line end, so more of the line
    // follows.
    static bool goesOn(const char* data, int32_t length) {
        return length > 0 && data != nullptr && data[length - 1] != '\n';
    }

private:
    std::string held_;
    std::string line_;  // the held text and its line end, as last sent
};

}  // namespace tarno

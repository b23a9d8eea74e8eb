#pragma once

// The engine writes a command's text and then its line end. A transport that
// would rather send the line in one piece holds a short text back until its
// line end comes, so that the instrument gets it in one write and wakes once;
// the bytes are the same either way.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarno {

class LineJoiner {
public:
    // A text this long or shorter is held.
    static constexpr size_t kLongestHeld = 512;

    // True when data is a short text, now held: the caller reports it written.
    bool holds(const char* data, int32_t length) {
        if (!goesOn(data, length) || held_ != 0 || static_cast<size_t>(length) > kLongestHeld) return false;
        std::memcpy(line_, data, static_cast<size_t>(length));
        held_ = static_cast<size_t>(length);
        return true;
    }

    // Writes data with send(bytes, count), after the held text: in one write
    // with it when both fit the line buffer (data being its line end), or
    // alone when nothing is held. The result of the last send, or of the
    // first that failed.
    template <class Send>
    int32_t writeAfterHeld(const char* data, int32_t length, Send&& send) {
        if (held_ == 0 || length <= 0 || data == nullptr) return send(data, length);
        const size_t held = held_;
        held_ = 0;
        if (static_cast<size_t>(length) > sizeof line_ - held) {
            // Too long to join: the text goes first.
            const int32_t result = send(line_, static_cast<int32_t>(held));
            return result < 0 ? result : send(data, length);
        }
        std::memcpy(line_ + held, data, static_cast<size_t>(length));
        return send(line_, static_cast<int32_t>(held + static_cast<size_t>(length)));
    }

    // True when data is a text without its line end, so more of the line
    // follows.
    static bool goesOn(const char* data, int32_t length) {
        return length > 0 && data != nullptr && data[length - 1] != '\n';
    }

private:
    // The held text, followed by its line end when the line is sent.
    char line_[kLongestHeld + 2];
    size_t held_ = 0;  // bytes of line_ held
};

}  // namespace tarno

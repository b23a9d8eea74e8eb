#pragma once

// Assembles command lines from a byte stream. A line ends with CR LF; a CR or
// an LF alone is part of the line. A line is handed on as the text before its
// CR LF, cut at its first zero byte. A line that does not fit the buffer
// (more than 1022 bytes before its CR LF) is dropped up to its CR LF. Either
// way the CR LF ends the line: feed says so.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace tarno {

class line_buffer {
public:
    static constexpr size_t capacity = 1024;

    // Adds one byte; calls on_line(text) when it completes a line. True when
    // the byte ended a line, whether handed on (after on_line returned) or
    // dropped.
    template <class OnLine>
    bool feed(char byte, OnLine&& on_line) {
        if (discarding) {
            const bool ended = byte == '\n' && previous == '\r';
            if (ended) discarding = false;
            previous = byte;
            return ended;
        }
        if (fill == capacity) {
            discarding = true;
            previous = bytes[fill - 1];
            fill = 0;
            return feed(byte, on_line);
        }
        bytes[fill++] = byte;
        if (fill < 2 || byte != '\n' || bytes[fill - 2] != '\r') return false;
        const char* end = std::find(bytes, bytes + fill - 2, '\0');
        const std::string_view line(bytes, static_cast<size_t>(end - bytes));
        fill = 0;
        on_line(line);
        return true;
    }

private:
    char bytes[capacity] = {};
    size_t fill = 0;
    bool discarding = false;
    char previous = 0;
};

}  // namespace tarno

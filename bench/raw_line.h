#pragma once

// The reference the library is measured against: a bare descriptor to the
// same peer, written in one system call per command and read until the reply
// line is complete, on the caller's own thread.

#include <cstdint>
#include <string>

namespace tarno::bench {

class RawLine {
public:
    // A TCP connection to 127.0.0.1:port with send coalescing off, as the
    // library has it; or a serial line (a pseudo-terminal) in raw mode.
    static RawLine tcp(uint16_t port);
    static RawLine serial(const std::string& path);
    ~RawLine();
    RawLine(RawLine&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    RawLine(const RawLine&) = delete;
    RawLine& operator=(const RawLine&) = delete;
    RawLine& operator=(RawLine&&) = delete;

    bool valid() const { return fd_ >= 0; }
    // Writes line (which ends with CR LF) and reads until the reply, which
    // must equal expected.
    bool roundTrip(const std::string& line, const std::string& expected);

private:
    explicit RawLine(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace tarno::bench

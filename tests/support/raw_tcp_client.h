#pragma once

// A plain TCP client for tests that play a misbehaving or a generic client
// of a server: it half-closes, resets, or sends without ever reading.

#include <chrono>
#include <cstddef>
#include <string>

namespace tarno::test {

class RawTcpClient {
public:
    // Resolves host (names, IPv4, IPv6) and connects; connected() tells.
    RawTcpClient(const std::string& host, int port);
    ~RawTcpClient();
    RawTcpClient(const RawTcpClient&) = delete;
    RawTcpClient& operator=(const RawTcpClient&) = delete;

    bool connected() const { return socket_ >= 0; }
    bool send(const std::string& bytes);
    // Ends the sending direction; the server reads the end of the stream.
    void shutdownSending();
    // Closes with a reset instead of an orderly end.
    void reset();

    // Reads until the server closes (closed is then set) or timeout.
    std::string readUntilClosed(std::chrono::milliseconds timeout, bool& closed);
    // Reads until count CR LF line ends have come, the server closes, or
    // timeout.
    std::string readLines(size_t count, std::chrono::milliseconds timeout);
    // Sends copies of unit for duration without reading anything, as fast
    // as the server takes them; the number of bytes it took.
    size_t sendWithoutReading(const std::string& unit, std::chrono::milliseconds duration);

private:
    int socket_ = -1;
};

}  // namespace tarno::test

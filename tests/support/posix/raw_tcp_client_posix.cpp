/*
 * Connects a blocking TCP socket on construction and lets a test write raw bytes, half-close,
 * reset, or read until a deadline. A failed connection does not throw; it leaves the socket
 * negative. The timed methods fix one deadline at the start and poll for what remains of it, so
 * data trickling in does not extend the wait.
 */
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "support/raw_tcp_client.h"

namespace tarno::test {

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative, because poll() would take that as waiting without limit.
    return static_cast<int>(std::max<long long>(left, 0));
}

}  // namespace

RawTcpClient::RawTcpClient(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return;
    // Tries each resolved address in turn and keeps the first that connects. A name with both an
    // IPv6 and an IPv4 address thus still works when only the second is being listened on.
    for (const addrinfo* address = found; address && socket_ < 0; address = address->ai_next) {
        const int fd = socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, address->ai_addr, address->ai_addrlen) == 0)
            socket_ = fd;
        else
            close(fd);
    }
    freeaddrinfo(found);
}

RawTcpClient::~RawTcpClient() {
    if (socket_ >= 0) close(socket_);
}

bool RawTcpClient::send(const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t count = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return false;
        sent += static_cast<size_t>(count);
    }
    return true;
}

void RawTcpClient::shutdownSending() {
    // Ends only the sending direction: the other side reads end of stream, while its replies can
    // still be received.
    shutdown(socket_, SHUT_WR);
}

void RawTcpClient::reset() {
    // Zero linger turns the close into a reset.
    const linger abort{1, 0};
    setsockopt(socket_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close(socket_);
    socket_ = -1;
}

std::string RawTcpClient::readUntilClosed(std::chrono::milliseconds timeout, bool& closed) {
    closed = false;
    std::string received;
    const Clock::time_point deadline = Clock::now() + timeout;
    while (true) {
        pollfd readable{socket_, POLLIN, 0};
        if (poll(&readable, 1, remainingMs(deadline)) <= 0) return received;
        char buffer[4096];
        const ssize_t count = recv(socket_, buffer, sizeof buffer, 0);
        if (count <= 0) {
            // Set for an orderly end and for a receive error such as a reset alike; a timeout
            // leaves it false. What was received so far is returned in each case.
            closed = true;
            return received;
        }
        received.append(buffer, static_cast<size_t>(count));
    }
}

std::string RawTcpClient::readLines(size_t count, std::chrono::milliseconds timeout) {
    std::string received;
    const Clock::time_point deadline = Clock::now() + timeout;
    // Counts from the start each time, so a CR and LF that came in separate reads are found once
    // joined. "a\r\nb\r\n" gives 2.
    auto lineEnds = [&] {
        size_t ends = 0;
        for (size_t at = received.find("\r\n"); at != std::string::npos; at = received.find("\r\n", at + 2))
            ++ends;
        return ends;
    };
    while (lineEnds() < count) {
        pollfd readable{socket_, POLLIN, 0};
        if (poll(&readable, 1, remainingMs(deadline)) <= 0) break;
        char buffer[4096];
        const ssize_t got = recv(socket_, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        received.append(buffer, static_cast<size_t>(got));
    }
    // May hold more than count lines, or part of a further one, since reads are not cut at line
    // ends; after a timeout or a close it holds fewer.
    return received;
}

size_t RawTcpClient::sendWithoutReading(const std::string& unit, std::chrono::milliseconds duration) {
    // Whole units are repeated up to at least 64 KiB; unit must not be empty, or the block would
    // never grow.
    std::string block;
    while (block.size() < 64 * 1024) block += unit;
    size_t taken = 0;
    const Clock::time_point deadline = Clock::now() + duration;
    while (Clock::now() < deadline) {
        pollfd writable{socket_, POLLOUT, 0};
        if (poll(&writable, 1, remainingMs(deadline)) <= 0) break;
        // Writable means room for some bytes, not for the whole block. MSG_DONTWAIT takes what
        // fits instead of blocking past the deadline once the other side stops reading.
        const ssize_t count = ::send(socket_, block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count > 0) taken += static_cast<size_t>(count);
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
    }
    return taken;
}

}  // namespace tarno::test

/*
 * Talks to the peer straight through a file descriptor, as the plain reference for the library.
 * tcp and serial each open and configure one, and roundTrip then sends a command and checks the
 * answer with blocking calls. A failed open gives a RawLine holding -1, which the destructor does
 * not close.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "raw_line.h"

namespace tarno::bench {

RawLine RawLine::tcp(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return RawLine(-1);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    // Without TCP_NODELAY the kernel may hold back a small command until earlier data is
    // acknowledged, which would distort the timing.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
        ::close(fd);
        return RawLine(-1);
    }
    return RawLine(fd);
}

RawLine RawLine::serial(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return RawLine(-1);
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) {
        ::close(fd);
        return RawLine(-1);
    }
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, B115200);
    // A read returns as soon as one byte is there and sets no time limit of its own.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
        ::close(fd);
        return RawLine(-1);
    }
    return RawLine(fd);
}

RawLine::~RawLine() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawLine::roundTrip(const std::string& line, const std::string& expected) {
    if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
    std::string reply;
    char block[256];
    // An answer may arrive in pieces, so reading goes on until CR LF ends it: of the four
    // characters in "OK\r\n", the first two are compared.
    while (reply.size() < 2 || reply.compare(reply.size() - 2, 2, "\r\n") != 0) {
        const ssize_t count = ::read(fd_, block, sizeof block);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        reply.append(block, static_cast<size_t>(count));
    }
    return reply.compare(0, reply.size() - 2, expected) == 0 && reply.size() - 2 == expected.size();
}

}  // namespace tarno::bench

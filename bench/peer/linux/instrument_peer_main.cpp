// A minimal instrument for the benchmarks, run as a process of its own so that
// its threads, descriptors and CPU time are not counted against the library.
// It listens on an ephemeral TCP port of 127.0.0.1 and offers pseudo-terminals,
// and answers every CR LF line at once: "1" to "MEASure:COMPlete?", "OK" to
// "MEASure:IDLE", an error reply to anything else.
//
//   tarno_bench_peer [pseudo-terminals]
//
// It prints "tcp PORT", then "pty PATH" for each pseudo-terminal, on standard
// output, serves any number of connections from one thread, and exits when its
// standard input ends.

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string answerTo(const std::string& line) {
    if (line == "MEASure:COMPlete?") return "1\r\n";
    if (line == "MEASure:IDLE") return "OK\r\n";
    return "ERROR unknown command\r\n";
}

// One open line to a client: a TCP connection or a pseudo-terminal master.
struct Line {
    int fd;
    bool listening;
    std::string pending;
};

void writeAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + sent, bytes.size() - sent);
        if (count > 0) {
            sent += static_cast<size_t>(count);
        } else if (count < 0 && errno != EINTR && errno != EAGAIN) {
            return;
        }
    }
}

// Reads what is there and answers every complete line; false when the line
// has gone.
bool serve(Line& line) {
    char block[4096];
    const ssize_t count = ::read(line.fd, block, sizeof block);
    if (count < 0) return errno == EINTR || errno == EAGAIN;
    if (count == 0) return false;
    line.pending.append(block, static_cast<size_t>(count));
    std::string answers;
    size_t start = 0;
    for (size_t end; (end = line.pending.find("\r\n", start)) != std::string::npos; start = end + 2) {
        answers += answerTo(line.pending.substr(start, end - start));
    }
    line.pending.erase(0, start);
    if (!answers.empty()) writeAll(line.fd, answers);
    return true;
}

int listenOnLoopback(uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 256) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// A pseudo-terminal in raw mode. The peer keeps a slave descriptor of its own
// open, so the master never sees a hang-up while the library has the slave
// closed.
int openPseudoTerminal(std::string& path, std::vector<int>& slaves) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
    const char* name = ::ptsname(master);
    if (name == nullptr) return -1;
    path = name;
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return -1;
    termios settings{};
    if (::tcgetattr(slave, &settings) == 0) {
        ::cfmakeraw(&settings);
        ::tcsetattr(slave, TCSANOW, &settings);
    }
    slaves.push_back(slave);
    return master;
}

}  // namespace

int main(int argc, char** argv) {
    const int ptyCount = argc > 1 ? std::atoi(argv[1]) : 0;
    std::vector<Line> lines;
    std::vector<int> slaves;

    uint16_t port = 0;
    const int listener = listenOnLoopback(port);
    if (listener < 0) {
        std::perror("listen");
        return 1;
    }
    lines.push_back({listener, true, {}});
    std::printf("tcp %u\n", static_cast<unsigned>(port));
    for (int i = 0; i < ptyCount; ++i) {
        std::string path;
        const int master = openPseudoTerminal(path, slaves);
        if (master < 0) {
            std::perror("pseudo-terminal");
            return 1;
        }
        lines.push_back({master, false, {}});
        std::printf("pty %s\n", path.c_str());
    }
    std::fflush(stdout);

    std::vector<pollfd> watched;
    while (true) {
        watched.assign(1, pollfd{STDIN_FILENO, POLLIN, 0});
        for (const Line& line : lines) watched.push_back({line.fd, POLLIN, 0});
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        if (watched[0].revents != 0) {
            char ignored[64];
            if (::read(STDIN_FILENO, ignored, sizeof ignored) <= 0) break;
        }
        std::vector<Line> accepted;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (watched[i + 1].revents == 0) continue;
            Line& line = lines[i];
            if (line.listening) {
                const int client = ::accept4(line.fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0) continue;
                const int on = 1;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                accepted.push_back({client, false, {}});
            } else if (!serve(line)) {
                ::close(line.fd);
                line.fd = -1;
            }
        }
        lines.erase(std::remove_if(lines.begin(), lines.end(), [](const Line& line) { return line.fd < 0; }),
                    lines.end());
        lines.insert(lines.end(), accepted.begin(), accepted.end());
    }
    for (const Line& line : lines) ::close(line.fd);
    for (int slave : slaves) ::close(slave);
    return 0;
}

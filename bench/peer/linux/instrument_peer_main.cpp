// A minimal instrument for the benchmarks, run as a process of its own so that
// its threads, descriptors and CPU time are not counted against the library.
// It listens on an ephemeral TCP port of 127.0.0.1 and offers pseudo-terminals,
// and answers every CR LF line, after a fixed delay: "1" to
// "MEASure:COMPlete?", "OK" to "MEASure:IDLE", an error reply to anything else.
//
//   tarno_bench_peer [--delay MICROSECONDS] [--per-connection] [pseudo-terminals]
//
// It prints "tcp PORT", then "pty PATH" for each pseudo-terminal, on standard
// output, and exits when its standard input ends. One thread serves the
// listener, the pseudo-terminals and every connection; with --per-connection
// each connection gets a serving thread of its own instead, so that many
// connections are served alike, however many there are. The first thread
// ends the others through a pipe when its input ends.

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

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

// An answer held back until its time.
struct Answer {
    Clock::time_point due;
    int fd;
    std::string bytes;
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

int listenOnLoopback(uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 256) != 0 ||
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

// One serving thread: its lines, and the answers not yet due (in due order,
// the delay being the same for all).
class Server {
public:
    // Takes an accepted connection away to be served elsewhere.
    using HandOff = std::function<void(int client)>;

    // It ends when stopFd reaches its end, or when its last line has gone.
    // Accepted connections go to handOff when there is one.
    Server(std::vector<Line> lines, std::chrono::microseconds delay, int stopFd, HandOff handOff = {})
        : lines_(std::move(lines)), delay_(delay), stopFd_(stopFd), handOff_(std::move(handOff)) {}
    ~Server() {
        for (const Line& line : lines_) ::close(line.fd);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Serves until stopFd ends or a poll fails.
    void run() {
        std::vector<pollfd> watched;
        while (true) {
            sendDue();
            watched.clear();
            watched.push_back({stopFd_, POLLIN, 0});
            for (const Line& line : lines_) watched.push_back({line.fd, POLLIN, 0});
            timespec wait{};
            const int ready = ::ppoll(watched.data(), watched.size(), nextWait(wait), nullptr);
            if (ready < 0 && errno != EINTR) return;
            if (ready <= 0) continue;
            if (watched[0].revents != 0) {
                char ignored[64];
                if (::read(stopFd_, ignored, sizeof ignored) <= 0) return;
            }
            std::vector<Line> accepted;
            for (size_t i = 0; i < lines_.size(); ++i) {
                if (watched[i + 1].revents != 0) handle(lines_[i], accepted);
            }
            lines_.erase(
                std::remove_if(lines_.begin(), lines_.end(), [](const Line& line) { return line.fd < 0; }),
                lines_.end());
            lines_.insert(lines_.end(), accepted.begin(), accepted.end());
            if (lines_.empty()) return;
        }
    }

private:
    void handle(Line& line, std::vector<Line>& accepted) {
        if (line.listening) {
            const int client = ::accept4(line.fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            const int on = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            if (handOff_) {
                handOff_(client);
            } else {
                accepted.push_back({client, false, {}});
            }
        } else if (!serve(line)) {
            drop(line.fd);
            ::close(line.fd);
            line.fd = -1;
        }
    }

    // Reads what is there and answers every complete line; false when the
    // line has gone.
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
        if (answers.empty()) return true;
        if (delay_.count() == 0) {
            writeAll(line.fd, answers);
        } else {
            due_.push_back({Clock::now() + delay_, line.fd, answers});
        }
        return true;
    }

    void sendDue() {
        const Clock::time_point now = Clock::now();
        while (!due_.empty() && due_.front().due <= now) {
            writeAll(due_.front().fd, due_.front().bytes);
            due_.pop_front();
        }
    }

    // The poll's time-out: none while nothing is due.
    const timespec* nextWait(timespec& wait) const {
        if (due_.empty()) return nullptr;
        const auto left = std::max(Clock::duration::zero(), due_.front().due - Clock::now());
        const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        wait.tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
        wait.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
        return &wait;
    }

    void drop(int fd) {
        due_.erase(
            std::remove_if(due_.begin(), due_.end(), [fd](const Answer& answer) { return answer.fd == fd; }),
            due_.end());
    }

    std::vector<Line> lines_;
    std::deque<Answer> due_;
    std::chrono::microseconds delay_;
    int stopFd_;
    HandOff handOff_;
};

struct Options {
    std::chrono::microseconds delay{0};
    bool perConnection = false;
    int ptys = 0;
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--delay" && i + 1 < argc) {
            options.delay = std::chrono::microseconds(std::atol(argv[++i]));
        } else if (argument == "--per-connection") {
            options.perConnection = true;
        } else {
            options.ptys = std::atoi(argv[i]);
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    // Answers leave at their time, not up to the default 50 µs of timer slack
    // later; the serving threads inherit it.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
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
    for (int i = 0; i < options.ptys; ++i) {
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

    int stop[2];
    if (::pipe2(stop, O_CLOEXEC) != 0) {
        std::perror("pipe");
        return 1;
    }
    std::mutex helpersLock;
    std::vector<std::thread> helpers;
    Server::HandOff handOff;
    if (options.perConnection) {
        handOff = [&](int client) {
            std::lock_guard<std::mutex> guard(helpersLock);
            helpers.emplace_back([&, client] {
                Server({{client, false, {}}}, options.delay, stop[0]).run();
            });
        };
    }
    Server(std::move(lines), options.delay, STDIN_FILENO, handOff).run();
    ::close(stop[1]);
    {
        std::lock_guard<std::mutex> guard(helpersLock);
        for (std::thread& helper : helpers) helper.join();
    }
    ::close(stop[0]);
    for (int slave : slaves) ::close(slave);
    return 0;
}

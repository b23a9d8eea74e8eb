// tarno-sim: serves simulated instruments over TCP, one per connection.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <string>

#include "bridge.h"

namespace {

int stopPipe[2] = {-1, -1};

void onStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = write(stopPipe[1], &byte, 1);
}

void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: tarno-sim [--bind ADDRESS] [--port PORT]\n\n"
                 "Serves a simulated instrument on every TCP connection.\n"
                 "  --bind ADDRESS  IPv4 address to listen on (default 127.0.0.1)\n"
                 "  --port PORT     port (default 5025; 0 picks a free one)\n"
                 "Prints \"listening on ADDRESS:PORT\" once ready; ends on SIGINT or SIGTERM.\n");
}

int listenOn(const std::string& address, int port, int* boundPort) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return -1;
    const int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 ||
        bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || listen(listener, 16) != 0) {
        close(listener);
        return -1;
    }
    socklen_t length = sizeof local;
    getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length);
    *boundPort = ntohs(local.sin_port);
    return listener;
}

}  // namespace

int main(int argc, char** argv) {
    std::string address = "127.0.0.1";
    int port = 5025;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if ((arg == "--bind" || arg == "--port") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--bind") {
                address = value;
                continue;
            }
            char* end = nullptr;
            const long number = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || number < 0 || number > 65535) {
                std::fprintf(stderr, "tarno-sim: --port must be from 0 to 65535\n");
                return 2;
            }
            port = static_cast<int>(number);
            continue;
        }
        std::fprintf(stderr, "tarno-sim: unknown or incomplete option %s\n", arg.c_str());
        usage(stderr);
        return 2;
    }

    if (pipe2(stopPipe, O_CLOEXEC) != 0) return 1;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    int boundPort = 0;
    const int listener = listenOn(address, port, &boundPort);
    if (listener < 0) {
        std::fprintf(stderr, "tarno-sim: cannot listen on %s:%d: %s\n", address.c_str(), port,
                     std::strerror(errno));
        return 1;
    }
    std::printf("listening on %s:%d\n", address.c_str(), boundPort);
    std::fflush(stdout);

    std::list<std::unique_ptr<tarno_sim::Bridge>> bridges;
    while (true) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
        const int ready = poll(fds, 2, 1000);
        if (ready < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) break;
        bridges.remove_if(
            [](const std::unique_ptr<tarno_sim::Bridge>& bridge) { return bridge->finished(); });
        if (fds[0].revents & POLLIN) {
            const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                try {
                    bridges.push_back(std::make_unique<tarno_sim::Bridge>(client));
                } catch (const std::exception& error) {
                    std::fprintf(stderr, "tarno-sim: connection refused: %s\n", error.what());
                }
            }
        }
    }
    bridges.clear();
    close(listener);
    return 0;
}

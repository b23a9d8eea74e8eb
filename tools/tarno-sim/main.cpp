// tarno-sim: serves simulated instruments over TCP, one per connection.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "connection_pool.h"
#include "net.h"

namespace {

using namespace tarno_sim;

// Both the default in Settings and the number in the usage text, so the two agree.
constexpr int kDefaultConnectionLimit = 64;

void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: tarno-sim [--bind ADDRESS] [--port PORT] [--max-connections N]\n\n"
                 "Serves a simulated instrument on every TCP connection.\n"
                 "  --bind ADDRESS       name or IPv4/IPv6 address to listen on (default 127.0.0.1)\n"
                 "  --port PORT          port (default 5025; 0 picks a free one)\n"
                 "  --max-connections N  connections served at once (default %d); a client\n"
                 "                       beyond them is disconnected at once\n"
                 "  --version            show the version\n"
                 "Prints \"listening on ADDRESS:PORT\" once ready; ends on SIGINT or SIGTERM.\n",
                 kDefaultConnectionLimit);
}

// A whole number from low to high, or -1.
long wholeNumber(const std::string& text, long low, long high) {
    // strtol leaves end at the first character it did not take: "80x" stops at the x and gives -1.
    // A number too large for a long comes back as LONG_MAX, which the range check turns down. low
    // must not be negative, or -1 could also be a valid result; the callers pass 0 and 1.
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || text[0] == ' ' || *end != '\0' || number < low || number > high) return -1;
    return number;
}

struct Settings {
    std::string address = "127.0.0.1";
    int port = 5025;
    size_t connectionLimit = kDefaultConnectionLimit;
};

// 0 to run, else the exit status.
int parse(int argc, char** argv, Settings& settings) {
    // Options are stored as they are read, so the last of a repeated option wins.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            // Negative means done without an error; main() turns it into exit status 0.
            return -1;
        }
        if (arg == "--version") {
            std::printf("tarno-sim %s\n", TARNO_VERSION);
            return -1;
        }
        // "--" ends the options; the server takes no other arguments.
        if (arg == "--" || arg.empty() || arg[0] != '-') {
            // A "--" in last place leaves the loop and the server runs; "-- x" reports x, and a
            // plain "x" reports itself.
            const int extra = arg == "--" ? i + 1 : i;
            if (extra >= argc) break;
            std::fprintf(stderr, "tarno-sim: unexpected argument %s\n", argv[extra]);
            usage(stderr);
            return 2;
        }
        const bool valued = arg == "--bind" || arg == "--port" || arg == "--max-connections";
        if (!valued || i + 1 >= argc) {
            std::fprintf(stderr, "tarno-sim: unknown or incomplete option %s\n", arg.c_str());
            usage(stderr);
            return 2;
        }
        // The next argument is the value whatever it looks like: "--bind --port" sets the address
        // to "--port".
        const std::string value = argv[++i];
        if (arg == "--bind") {
            settings.address = value;
        } else if (arg == "--port") {
            const long port = wholeNumber(value, 0, 65535);
            if (port < 0) {
                std::fprintf(stderr, "tarno-sim: --port must be from 0 to 65535\n");
                return 2;
            }
            settings.port = static_cast<int>(port);
        } else {
            const long limit = wholeNumber(value, 1, 100000);
            if (limit < 0) {
                std::fprintf(stderr, "tarno-sim: --max-connections must be from 1 to 100000\n");
                return 2;
            }
            settings.connectionLimit = static_cast<size_t>(limit);
        }
    }
    return 0;
}

void serve(net::Socket listener, size_t connectionLimit) {
    using namespace std::chrono_literals;
    // Destroyed on each return below, which ends the open connections before main() closes the
    // listener.
    ConnectionPool pool(connectionLimit);
    bool waiting = false;  // for descriptors or memory; said once
    while (true) {
        // The hour only bounds a single wait; Idle goes round again.
        const net::Event event = net::wait(listener, 1h);
        if (event == net::Event::Stop) return;
        if (event != net::Event::Client) continue;
        std::string error;
        // Fresh for each try, because acceptClient sets it only when it fails.
        bool exhausted = false;
        const net::Socket client = net::acceptClient(listener, error, exhausted);
        if (client == net::kNoSocket) {
            // Out of descriptors the listener stays readable: pause instead
            // of failing again at once.
            if (exhausted) {
                if (!waiting)
                    std::fprintf(stderr, "tarno-sim: cannot accept connections: %s\n", error.c_str());
                waiting = true;
                // Without a listener this is a pause of 200 ms that a stop still cuts short.
                if (net::wait(net::kNoSocket, 200ms) == net::Event::Stop) return;
            }
            // Failures other than exhaustion are passed over without a message, and the next wait
            // begins at once.
            continue;
        }
        // A client got in, so the next shortage is reported again.
        waiting = false;
        // The pool is responsible for the socket from here on; when it refuses, it has already
        // closed it.
        if (!pool.serve(client, error))
            std::fprintf(stderr, "tarno-sim: connection refused: %s\n", error.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (const int status = parse(argc, argv, settings)) return status < 0 ? 0 : status;
    // Done before listening, so that a stop that arrives while the address is being resolved is
    // kept for the first wait in serve().
    net::catchStopSignals();
    std::string error;
    const net::Listening listening = net::listenOn(settings.address, settings.port, error);
    if (listening.socket == net::kNoSocket) {
        std::fprintf(stderr, "tarno-sim: cannot listen on %s:%d: %s\n", settings.address.c_str(),
                     settings.port, error.c_str());
        return 1;
    }
    std::printf("listening on %s:%d\n", listening.address.c_str(), listening.port);
    // Output to a pipe or file is buffered in full; without the flush a program waiting for this
    // line would not see it.
    std::fflush(stdout);
    serve(listening.socket, settings.connectionLimit);
    net::closeSocket(listening.socket);
    return 0;
}

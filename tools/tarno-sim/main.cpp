// tarno-sim: serves simulated instruments over TCP, one per connection.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "connection_pool.h"
#include "net.h"
#include "scenario.h"

namespace {

using namespace tarno_sim;

constexpr int kDefaultConnectionLimit = 64;
constexpr int kDefaultLineTimeout = 60;
// One day. The message in parse() spells this number out, so change both together.
constexpr double kLongestTimeout = 86400;

// Goes to stdout when the user asks for it and to stderr after a mistake.
void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: tarno-sim [--bind ADDRESS] [--port PORT] [--max-connections N]\n"
                 "                 [--idle-timeout SECONDS] [--line-timeout SECONDS] [--scenario FILE]\n\n"
                 "Serves a simulated instrument on every TCP connection.\n"
                 "  --bind ADDRESS          name or IPv4/IPv6 address to listen on (default 127.0.0.1)\n"
                 "  --port PORT             port (default 5025; 0 picks a free one)\n"
                 "  --max-connections N     connections served at once (default %d); a client\n"
                 "                          beyond them is disconnected at once\n"
                 "  --idle-timeout SECONDS  disconnect a client that sends nothing for this long\n"
                 "                          (default 0: never)\n"
                 "  --line-timeout SECONDS  disconnect a client whose line is not complete this\n"
                 "                          long after its first byte (default %d; 0: no limit)\n"
                 "  --scenario FILE         rules that answer, refuse, delay or drop commands,\n"
                 "                          close or reset the connection, or send unasked lines\n"
                 "                          (JSON; see README.md)\n"
                 "  --version               show the version\n"
                 "Prints \"listening on ADDRESS:PORT\" once ready; ends on %s.\n",
                 kDefaultConnectionLimit, kDefaultLineTimeout, net::stopsHelp());
}

// A whole number from low to high, or -1.
long wholeNumber(const std::string& text, long low, long high) {
    // strtol stops at the first character it cannot use, so *end rejects "80x". A number too big
    // for long comes back as the largest long and fails the range check. The -1 is unambiguous
    // only while low is not negative.
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || text[0] == ' ' || *end != '\0' || number < low || number > high) return -1;
    return number;
}

// Seconds from 0 to high (fractions allowed) as milliseconds, or -1.
long long seconds(const std::string& text, double high) {
    char* end = nullptr;
    // Written as !(number >= 0) so that "nan" is refused too; "inf" fails the upper limit. The
    // added 0.5 rounds to the nearest millisecond: 0.0016 gives 1.6 + 0.5 = 2.1, cut to 2.
    const double number = std::strtod(text.c_str(), &end);
    if (text.empty() || text[0] == ' ' || *end != '\0' || !(number >= 0) || number > high) return -1;
    return static_cast<long long>(number * 1000 + 0.5);
}

// What the command line chooses, starting from the defaults. bridge.scenario may point at the
// scenario member of the same object, so do not copy or move a filled Settings: the copy would
// still point into the first one.
struct Settings {
    std::string address = "127.0.0.1";
    int port = 5025;
    size_t connectionLimit = kDefaultConnectionLimit;
    BridgeSettings bridge{std::chrono::milliseconds(0), std::chrono::seconds(kDefaultLineTimeout), nullptr};
    Scenario scenario;
};

// 0 to run, else the exit status.
int parse(int argc, char** argv, Settings& settings) {
    // A negative result means that the help or the version was shown and the program should end
    // with success; main turns it into 0. Options take effect in order, so a mistake before --help
    // is reported instead of the help.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return -1;
        }
        if (arg == "--version") {
            std::printf("tarno-sim %s\n", TARNO_VERSION);
            return -1;
        }
        // "--" ends the options; the server takes no other arguments.
        if (arg == "--" || arg.empty() || arg[0] != '-') {
            // A lone "--" at the end is accepted; with anything after it, that next argument is
            // the one named in the message.
            const int extra = arg == "--" ? i + 1 : i;
            if (extra >= argc) break;
            std::fprintf(stderr, "tarno-sim: unexpected argument %s\n", argv[extra]);
            usage(stderr);
            return 2;
        }
        const bool valued = arg == "--bind" || arg == "--port" || arg == "--max-connections" ||
                            arg == "--idle-timeout" || arg == "--line-timeout" || arg == "--scenario";
        // An option that needs a value fails here when it is the last argument.
        if (!valued || i + 1 >= argc) {
            std::fprintf(stderr, "tarno-sim: unknown or incomplete option %s\n", arg.c_str());
            usage(stderr);
            return 2;
        }
        // The next argument is taken whatever it looks like: in "--bind --port" the address
        // becomes "--port".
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
        } else if (arg == "--idle-timeout" || arg == "--line-timeout") {
            const long long limit = seconds(value, kLongestTimeout);
            if (limit < 0) {
                std::fprintf(stderr, "tarno-sim: %s must be a number of seconds from 0 to 86400\n",
                             arg.c_str());
                return 2;
            }
            (arg == "--idle-timeout" ? settings.bridge.idleTimeout : settings.bridge.lineTimeout) =
                std::chrono::milliseconds(limit);
        } else if (arg == "--scenario") {
            std::string error;
            // Loaded while parsing, so a bad scenario ends the program before it listens.
            if (!loadScenario(value, settings.scenario, error)) {
                std::fprintf(stderr, "tarno-sim: bad scenario: %s\n", error.c_str());
                return 2;
            }
            settings.bridge.scenario = &settings.scenario;
        } else {
            // Only --max-connections is left here. A new option added to valued needs a branch of
            // its own above, or its value would be read as the connection limit.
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

// Refused connections, said at most once a second: the first at once, the
// others of that second counted in one line once it is over.
class RefusalReport {
public:
    // With refusals at 0, 0.2 and 0.7 seconds, the first is printed at once and the other two wait
    // for tellIfDue(), which prints them as "2 connections refused" with the latest reason.
    void refused(const std::string& why) {
        const auto now = std::chrono::steady_clock::now();
        last_ = why;
        ++untold_;
        if (now - told_ >= kInterval) tell(now);
    }
    // How long until the untold ones are due (an hour when there are none).
    std::chrono::milliseconds wait() const {
        // Nothing to tell, so the length does not matter; the caller simply waits again.
        if (untold_ == 0) return std::chrono::hours(1);
        const auto left = told_ + kInterval - std::chrono::steady_clock::now();
        // The cast cuts off fractions: with 0.4 ms left it gives 0, and the caller would wake too
        // early and spin. The extra millisecond carries the wait past the due time, and the
        // maximum keeps an overdue one from being negative.
        return std::max(
            std::chrono::milliseconds(0),
            std::chrono::duration_cast<std::chrono::milliseconds>(left) + std::chrono::milliseconds(1));
    }
    // Called on each wake of the serve loop, since no further refusal may come to trigger the
    // message.
    void tellIfDue() {
        const auto now = std::chrono::steady_clock::now();
        if (untold_ > 0 && now - told_ >= kInterval) tell(now);
    }
    // Says the untold ones now (at the end).
    void flush() {
        if (untold_ > 0) tell(std::chrono::steady_clock::now());
    }

private:
    static constexpr std::chrono::seconds kInterval{1};
    void tell(std::chrono::steady_clock::time_point now) {
        if (untold_ == 1) {
            std::fprintf(stderr, "tarno-sim: connection refused: %s\n", last_.c_str());
        } else {
            std::fprintf(stderr, "tarno-sim: %llu connections refused: %s\n",
                         static_cast<unsigned long long>(untold_), last_.c_str());
        }
        // Starts the next quiet second.
        told_ = now;
        untold_ = 0;
    }
    std::chrono::steady_clock::time_point told_{};
    uint64_t untold_ = 0;
    std::string last_;
};

// The accept loop: waits for a client, a stop or the time to report refusals, and hands each
// client to the pool. Returns only on a stop, and the pool's destructor then ends the open
// connections before main closes the listener.
void serve(net::Socket listener, size_t connectionLimit, const BridgeSettings& settings) {
    using namespace std::chrono_literals;
    ConnectionPool pool(connectionLimit, settings);
    RefusalReport refusals;
    bool waiting = false;  // for descriptors or memory; said once
    while (true) {
        const net::Event event = net::wait(listener, refusals.wait());
        if (event == net::Event::Stop) {
            refusals.flush();
            return;
        }
        // Comes before the event is looked at, so that a steady stream of clients cannot put the
        // report off.
        refusals.tellIfDue();
        if (event != net::Event::Client) continue;
        std::string error;
        bool exhausted = false;
        const net::Socket client = net::acceptClient(listener, error, exhausted);
        if (client == net::kNoSocket) {
            // Out of descriptors the listener stays readable: pause instead
            // of failing again at once.
            if (exhausted) {
                // Said once per shortage; the next accepted client clears the flag, so a later
                // shortage is reported again.
                if (!waiting)
                    std::fprintf(stderr, "tarno-sim: cannot accept connections: %s\n", error.c_str());
                waiting = true;
                // Waits without the listener, which would end the pause at once, yet still notices
                // a stop.
                if (net::wait(net::kNoSocket, 200ms) == net::Event::Stop) return;
            }
            continue;
        }
        waiting = false;
        // The pool owns the client socket from here on, even when it refuses, so there is nothing
        // to close.
        if (!pool.serve(client, error)) refusals.refused(error);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    // Any nonzero status ends the program here: negative for help or version, which is success,
    // and 2 for a wrong command line.
    if (const int status = parse(argc, argv, settings)) return status < 0 ? 0 : status;
    net::catchStopSignals();
    std::string error;
    const net::Listening listening = net::listenOn(settings.address, settings.port, error);
    if (listening.socket == net::kNoSocket) {
        std::fprintf(stderr, "tarno-sim: cannot listen on %s:%d: %s\n", settings.address.c_str(),
                     settings.port, error.c_str());
        return 1;
    }
    // Prints the port actually bound, which differs from the setting when that is 0.
    std::printf("listening on %s:%d\n", listening.address.c_str(), listening.port);
    // Output to a pipe or file is buffered, so without the flush a script waiting for this line
    // would not see it while the server runs.
    std::fflush(stdout);
    // Blocks until a stop. settings must live until this returns, because the bridges use its
    // scenario through a pointer.
    serve(listening.socket, settings.connectionLimit, settings.bridge);
    net::closeSocket(listening.socket);
    return 0;
}

// The benchmark: starts the instrument peer, measures every row and prints
// one table.
//
//   tarno_bench [--effort FACTOR] [--peer PATH] [--load PATH] [--python PATH]
//               [--visa-script PATH] [--rows 1234567]

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

#include "bench_setup.h"
#include "handles.h"
#include "instrument_peer.h"
#include "tarno.h"

using namespace tarno::bench;

namespace {

struct Options {
    std::string rows = "1234567";
    BenchSetup setup;
};

Options parse(int argc, char** argv) {
    Options options;
    options.setup.peerProgram = TARNO_BENCH_PEER;
    options.setup.loadProgram = TARNO_BENCH_LOAD;
    options.setup.visa = {"/usr/bin/python3", TARNO_BENCH_VISA_SCRIPT};
    // Options come in pairs of name and value, so i steps by two; a later pair overrides an
    // earlier one and the defaults above.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--effort") {
            options.setup.effort = std::atof(value.c_str());
        } else if (name == "--peer") {
            options.setup.peerProgram = value;
        } else if (name == "--load") {
            options.setup.loadProgram = value;
        } else if (name == "--python") {
            options.setup.visa.python = value;
        } else if (name == "--visa-script") {
            options.setup.visa.script = value;
        } else if (name == "--rows") {
            options.rows = value;
        } else {
            throw std::invalid_argument("unknown option " + name);
        }
    }
    // atof gives 0 for text that is no number, so such text is refused here too; the negated test
    // also catches NaN.
    if (!(options.setup.effort > 0)) throw std::invalid_argument("--effort must be above 0");
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Options options = parse(argc, argv);
        // This peer gives each connection a thread, which the rows with many handles need, and
        // serves all 13 pseudo-terminals: 3 for single contenders and 10 for idle handles.
        const InstrumentPeer peer(
            PeerOptions{options.setup.peerProgram, std::chrono::microseconds(0), true, kPtyCount});
        // Here one thread serves every connection, and there are no pseudo-terminals.
        const InstrumentPeer roundTripPeer(
            PeerOptions{options.setup.peerProgram, std::chrono::microseconds(0), false, 0});
        options.setup.tcpPort = peer.tcpPort();
        options.setup.roundTripPort = roundTripPeer.tcpPort();
        options.setup.ptys = peer.ptys();
        // Declared after the peers, so it is taken down before the process behind its
        // pseudo-terminals ends. openSerial depends on it.
        const AttachedPtys attached(options.setup.ptys);
        TARNO_Init(0);

        Report report;
        using RowGroup = void (*)(const BenchSetup&, Report&);
        // Groups run in this order whatever the order of the digits: --rows 71 runs 1, then 7. A
        // digit without an entry here selects nothing.
        const std::pair<char, RowGroup> groups[] = {{'1', roundTripRows}, {'3', throughputRows},
                                                    {'4', idleRows},      {'5', scaleRows},
                                                    {'6', busyRows},      {'7', aggregateRows}};
        for (const auto& [key, rows] : groups) {
            if (options.rows.find(key) != std::string::npos) rows(options.setup, report);
        }
        TARNO_Release();
        report.print(std::cout);
        const size_t shortfalls = report.shortfalls();
        if (shortfalls == 0) {
            std::cout << "Every target holds.\n";
        } else {
            std::cout << shortfalls << (shortfalls == 1 ? " target does" : " targets do") << " not hold.\n";
        }
        // Missed targets are printed but do not change the exit status; it is 1 when something
        // throws, such as on an unknown option or a peer that did not start.
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "tarno_bench: " << error.what() << '\n';
        return 1;
    }
}

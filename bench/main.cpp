// The benchmark: starts the instrument peer, measures every row and prints
// one table.
//
//   tarno_bench [--effort FACTOR] [--peer PATH] [--python PATH] [--visa-script PATH] [--rows 12345]

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

#include "bench_setup.h"
#include "child_process.h"
#include "handles.h"
#include "tarno.h"

using namespace tarno::bench;

namespace {

struct Options {
    std::string peer = TARNO_BENCH_PEER;
    std::string rows = "12345";
    BenchSetup setup;
};

Options parse(int argc, char** argv) {
    Options options;
    options.setup.visa = {"/usr/bin/python3", TARNO_BENCH_VISA_SCRIPT};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--effort") {
            options.setup.effort = std::atof(value.c_str());
        } else if (name == "--peer") {
            options.peer = value;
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
    return options;
}

// Reads the peer's "tcp PORT" and "pty PATH" lines.
void readAnnouncements(ChildProcess& peer, BenchSetup& setup) {
    std::string line;
    if (!peer.readLine(line) || line.rfind("tcp ", 0) != 0)
        throw std::runtime_error("the peer did not start");
    setup.tcpPort = static_cast<uint16_t>(std::atoi(line.c_str() + 4));
    for (size_t i = 0; i < kPtyCount; ++i) {
        if (!peer.readLine(line) || line.rfind("pty ", 0) != 0)
            throw std::runtime_error("the peer has no pty");
        setup.ptys.push_back(line.substr(4));
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Options options = parse(argc, argv);
        ChildProcess peer({options.peer, std::to_string(kPtyCount)});
        readAnnouncements(peer, options.setup);
        const AttachedPtys attached(options.setup.ptys);
        TARNO_Init(0);

        Report report;
        using RowGroup = void (*)(const BenchSetup&, Report&);
        const std::pair<char, RowGroup> groups[] = {
            {'1', roundTripRows}, {'3', throughputRows}, {'4', idleRows}, {'5', scaleRows}};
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
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "tarno_bench: " << error.what() << '\n';
        return 1;
    }
}

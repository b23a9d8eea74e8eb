/*
 * Starts the peer program and learns where it listens from the first lines it prints: one "tcp
 * PORT", then one "pty PATH" for each pseudo-terminal asked for. A missing or different line makes
 * the constructor throw.
 */
#include "instrument_peer.h"

#include <cstdlib>
#include <stdexcept>

namespace tarno::bench {

namespace {

std::vector<std::string> argumentsOf(const PeerOptions& options) {
    std::vector<std::string> arguments = {options.program, "--delay", std::to_string(options.delay.count())};
    if (options.threadPerConnection) arguments.push_back("--per-connection");
    arguments.push_back(std::to_string(options.ptys));
    return arguments;
}

}  // namespace

InstrumentPeer::InstrumentPeer(const PeerOptions& options) : process_(argumentsOf(options)) {
    std::string line;
    if (!process_.readLine(line) || line.rfind("tcp ", 0) != 0)
        throw std::runtime_error("the peer did not start");
    // Skips the four characters of the prefix: "tcp 5025" gives 5025.
    tcpPort_ = static_cast<uint16_t>(std::atoi(line.c_str() + 4));
    for (size_t i = 0; i < options.ptys; ++i) {
        if (!process_.readLine(line) || line.rfind("pty ", 0) != 0)
            throw std::runtime_error("the peer has no pty");
        ptys_.push_back(line.substr(4));
    }
}

}  // namespace tarno::bench

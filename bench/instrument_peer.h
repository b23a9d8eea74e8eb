#pragma once

// The minimal instrument (peer/) as a process beside the benchmark: where it
// listens and which pseudo-terminals it serves.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "child_process.h"

namespace tarno::bench {

struct PeerOptions {
    std::string program;                 // tarno_bench_peer
    std::chrono::microseconds delay{0};  // before each answer
    bool threadPerConnection = false;    // else one thread serves them all
    size_t ptys = 0;
};

class InstrumentPeer {
public:
    // Starts it and reads where it listens; throws std::runtime_error when it
    // does not start.
    explicit InstrumentPeer(const PeerOptions& options);

    uint16_t tcpPort() const { return tcpPort_; }
    // The slave paths of its pseudo-terminals.
    const std::vector<std::string>& ptys() const { return ptys_; }

private:
    ChildProcess process_;
    uint16_t tcpPort_ = 0;
    std::vector<std::string> ptys_;
};

}  // namespace tarno::bench

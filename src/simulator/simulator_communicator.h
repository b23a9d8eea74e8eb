#pragma once

// A handle whose transport is an in-process simulated instrument.

#include <chrono>
#include <cstdint>
#include <string>

#include "core/communicator.h"
#include "simulator/simulator.h"

namespace tarno {

class simulator_communicator : public ICommunicator {
public:
    simulator_communicator() = default;
    ~simulator_communicator() override;

    // Both run on the calling thread. write hands the bytes to the simulator
    // a whole line at a time (the bytes of a line not yet ended wait here)
    // and returns length; a write that runs out of memory throws and leaves
    // nothing of its line behind, for the next line to join. read waits up to
    // wait for reply bytes (woken by each reply and by close) and returns how
    // many it took, 0 if none. Replies stay in the simulator until a caller
    // reads them.
    int32_t write(const char* data, int32_t length, Clock::time_point deadline) override;
    int32_t read(char* buffer, int32_t capacity, std::chrono::milliseconds wait) override;
    // The engine's close, then wakes a waiting read.
    void close() override;

protected:
    // The simulator takes every write at once.
    bool writableAtOnce(size_t) override { return true; }
    // The simulator answers a command at once or never.
    bool repliesMayComeLate() const override { return false; }

private:
    std::string unfinishedLine_;
    simulator instrument;
};

// A handle on a new simulated instrument, its reader already running.
ICommunicator* openSimulatedHandle();

}  // namespace tarno

#pragma once

// A handle whose transport is an in-process simulated instrument.

#include <chrono>
#include <cstdint>

#include "core/communicator.h"
#include "simulator/simulator.h"

namespace tarno {

class simulator_communicator : public ICommunicator {
public:
    // How long read waits for a reply byte before it returns 0. Replies and
    // close end the wait early, so it can be long: each expiry costs an idle
    // handle a wake-up.
    static constexpr std::chrono::milliseconds read_wait{1000};

    simulator_communicator() = default;
    ~simulator_communicator() override;

    // Both run on the calling thread. write hands the bytes to the simulator
    // and returns length; read waits up to read_wait for reply bytes (woken
    // by each reply and by close) and returns how many it took, 0 if none.
    int32_t write(const char* data, int32_t length) override;
    int32_t read(char* buffer, int32_t capacity) override;
    // The engine's close, then wakes a waiting read.
    void close() override;

private:
    simulator instrument;
};

// A handle on a new simulated instrument, its reader already running.
ICommunicator* openSimulatedHandle();

}  // namespace tarno

#pragma once

// Each transport's way of opening a handle. Every factory returns a
// communicator whose reader is already running, or null when the open failed.

#include <cstdint>

#include "core/communicator.h"
#include "simulator/simulator_communicator.h"

namespace tarno {

// openSimulatedHandle() comes with the simulator.
ICommunicator* openSocketHandle(const char* host, int32_t port);
ICommunicator* openSerialHandle(const char* serialNumber);

}  // namespace tarno

#include "simulator/simulator_communicator.h"

#include <memory>

namespace tarno {

// The engine's callers end first; then the simulator member stops and joins
// its own threads.
simulator_communicator::~simulator_communicator() {
    shutDown();
}

int32_t simulator_communicator::write(const char* data, int32_t length, Clock::time_point) {
    return instrument.write(data, length);
}

int32_t simulator_communicator::read(char* buffer, int32_t capacity, std::chrono::milliseconds wait) {
    instrument.wait_for_output(wait);
    return instrument.read(buffer, capacity);
}

void simulator_communicator::close() {
    ICommunicator::close();
    instrument.release_readers();
}

ICommunicator* openSimulatedHandle() {
    auto communicator = std::make_unique<simulator_communicator>();
    communicator->startReader();
    return communicator.release();
}

}  // namespace tarno

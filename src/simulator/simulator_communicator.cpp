#include "simulator/simulator_communicator.h"

#include <memory>

namespace tarno {

// The engine's callers end first; then the simulator member stops and joins
// its own threads.
simulator_communicator::~simulator_communicator() {
    shutDown();
}

int32_t simulator_communicator::write(const char* data, int32_t length, Clock::time_point) {
    if (data == nullptr || length <= 0) return instrument.write(data, length);
    try {
        unfinishedLine_.append(data, static_cast<size_t>(length));
        const size_t size = unfinishedLine_.size();
        if (size >= 2 && unfinishedLine_[size - 2] == '\r' && unfinishedLine_[size - 1] == '\n') {
            instrument.write(unfinishedLine_.data(), static_cast<int32_t>(size));
            unfinishedLine_.clear();
        }
    } catch (...) {
        unfinishedLine_.clear();
        throw;
    }
    return length;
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

/*
 * Builds the timed read from the port's own wait, count and read.
 */
#include "transport/serial_port.h"

#include <algorithm>

namespace tarno {

int32_t SerialPort::readWithin(char* buffer, int32_t capacity, std::chrono::milliseconds timeout) {
    waitForInput(timeout);
    const int32_t waiting = bytesWaiting();
    // A failed port gives -1 even when buffer is null.
    if (waiting <= 0 || buffer == nullptr || capacity <= 0) return waiting < 0 ? -1 : 0;
    return read(buffer, std::min(waiting, capacity));
}

}  // namespace tarno

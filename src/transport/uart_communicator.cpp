/*
 * Serves an instrument on a serial port by passing each call to the serial layer under one stored
 * port number. That number is -1 until open succeeds and again after close.
 */
#include "transport/uart_communicator.h"

#include "transport/serial_layer.h"

namespace tarno {

uart_communicator::~uart_communicator() {
    shutDown();
}

bool uart_communicator::open(const char* serialNumber) {
    const int32_t portNumber = port_open(serialNumber, kSerialBaudRate, 1);
    if (portNumber < 0) return false;
    portNumber_.store(portNumber);
    port_purge(portNumber, 3);
    return true;
}

int32_t uart_communicator::write(const char* data, int32_t length, Clock::time_point) {
    // The whole line goes to the driver in one write.
    if (lineJoiner_.holds(data, length)) return 0;
    // Read once, so a close on another thread cannot change the number in the middle of this
    // write.
    const int32_t portNumber = portNumber_.load();
    return lineJoiner_.writeAfterHeld(data, length, [portNumber](const char* bytes, int32_t count) {
        return port_write(portNumber, bytes, count);
    });
}

int32_t uart_communicator::read(char* buffer, int32_t capacity, std::chrono::milliseconds wait) {
    return port_read_within(portNumber_.load(), buffer, capacity, wait);
}

void uart_communicator::close() {
    if (isClosed()) return;
    ICommunicator::close();
    // The exchange gives the number to one caller, so two closes that both pass the check above
    // still release the port once.
    const int32_t portNumber = portNumber_.exchange(-1);
    if (portNumber != -1) port_close(portNumber);
}

}  // namespace tarno

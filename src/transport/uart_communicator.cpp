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
    return port_write(portNumber_.load(), data, length);
}

int32_t uart_communicator::read(char* buffer, int32_t capacity, std::chrono::milliseconds wait) {
    const int32_t portNumber = portNumber_.load();
    port_wait_input(portNumber, wait);
    return port_read(portNumber, buffer, capacity);
}

void uart_communicator::close() {
    if (isClosed()) return;
    ICommunicator::close();
    const int32_t portNumber = portNumber_.exchange(-1);
    if (portNumber != -1) port_close(portNumber);
}

}  // namespace tarno

#pragma once

// A handle on an instrument behind a serial port, reached through the serial
// layer by port number.

#include <atomic>
#include <chrono>
#include <cstdint>

#include "core/communicator.h"
#include "transport/line_joiner.h"

namespace tarno {

inline constexpr uint32_t kSerialBaudRate = 115200;

class uart_communicator : public ICommunicator {
public:
    uart_communicator() = default;
    ~uart_communicator() override;

    // Opens the instrument by serial number or port name and discards what
    // the driver held. False when the serial layer refused it.
    bool open(const char* serialNumber);

    // Bounded by the serial layer's own write time-out.
    int32_t write(const char* data, int32_t length, Clock::time_point deadline) override;
    // Waits up to wait for input (a hang-up and closing the port end the
    // wait early), then takes what is waiting.
    int32_t read(char* buffer, int32_t capacity, std::chrono::milliseconds wait) override;
    void close() override;

    // -1 while no port is held.
    int32_t portNumber() const { return portNumber_.load(); }

private:
    std::atomic<int32_t> portNumber_{-1};
    LineJoiner lineJoiner_;
};

}  // namespace tarno

#pragma once

// The platform's side of one serial port: exclusive open, line settings, a
// read of what is waiting that never waits, a bounded write, discards and a
// bounded close. Every operation may run on any thread, beside the others;
// close() wakes any wait in progress and waits for running calls to return.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "discovery/open_port.h"

namespace tarno {

// Line settings in the driver's terms.
struct serial_line_settings {
    uint32_t baud_rate = 115200;
    uint8_t byte_size = 8;
    uint8_t parity = 0;     // 0 none, 1 odd, 2 even
    uint8_t stop_bits = 0;  // 0 one, 2 two
    bool xoff_input = false;
    uint8_t dtr_control = 1;  // 1 asserted
    uint8_t rts_control = 0;  // 0 deasserted
};

class SerialPort : public OpenPort {
public:
    virtual ~SerialPort() = default;

    // Applies the settings to a raw line. Hardware flow control, XON/XOFF
    // other than the settings' XOFF input, and parity checks are off,
    // whatever the line had before. True when the driver accepted them.
    virtual bool configure(const serial_line_settings& settings) = 0;
    // Bytes in the driver's input queue; -1 when the port failed or has gone.
    virtual int32_t bytesWaiting() = 0;
    // Reads at most capacity bytes without waiting: the count (0 for none), or
    // -1 when the read failed.
    virtual int32_t read(char* buffer, int32_t capacity) = 0;
    // Writes all bytes unless timeout runs out (or the port is closed) first:
    // the count written, or -1 when the write failed.
    virtual int32_t write(const char* data, int32_t length, std::chrono::milliseconds timeout) = 0;
    // Discards the driver's input and/or output buffer.
    virtual void purge(bool input, bool output) = 0;
    // Returns when input is waiting, the port failed or closed, or timeout ran
    // out, whichever comes first.
    virtual void waitForInput(std::chrono::milliseconds timeout) = 0;
    // waitForInput, then read of what is waiting: the count, 0 for none, or
    // -1 when the port failed or has gone (as bytesWaiting or read tell).
    virtual int32_t readWithin(char* buffer, int32_t capacity, std::chrono::milliseconds timeout);
    // Lets buffered output drain for a bounded time, discards input and
    // releases the port. Later calls of the other operations fail. Idempotent.
    void close() override = 0;
};

// Opens the named device exclusively: null when it is missing, already held
// (by this library or by another program) or refused.
std::unique_ptr<SerialPort> openSerialPort(const std::string& deviceName);

// The name under which the platform opens the port of this port name.
std::string serialDeviceName(const std::string& portName);

}  // namespace tarno

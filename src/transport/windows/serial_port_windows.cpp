// Serial ports on Windows: not yet supported. Every open fails, so the serial
// layer reports the port as one that cannot be opened.

#include "transport/serial_port.h"

namespace tarno {

std::unique_ptr<SerialPort> openSerialPort(const std::string&) {
    return nullptr;
}

// The device namespace form opens every port, COM10 and above included.
std::string serialDeviceName(const std::string& portName) {
    return "\\\\.\\" + portName;
}

}  // namespace tarno

// Opening a handle on a serial instrument.

#include <memory>

#include "api/handle_factories.h"
#include "transport/uart_communicator.h"

namespace tarno {

ICommunicator* openSerialHandle(const char* serialNumber) {
    auto communicator = std::make_unique<uart_communicator>();
    if (!communicator->open(serialNumber)) return nullptr;
    communicator->startReader();
    return communicator.release();
}

}  // namespace tarno

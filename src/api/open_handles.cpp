// Opening handles: by serial number or port name, by network address, or on a
// simulated instrument in simulation mode.

#include "api/handle_factories.h"
#include "api/handle_registry.h"
#include "api/instrument_call.h"
#include "core/library_state.h"

using namespace tarno;

extern "C" {

TARNO_API TARNO_HANDLE TARNO_CALL TARNO_open_sn(const char* serialNumber) {
    return guarded<TARNO_HANDLE>(nullptr, [&] {
        return adoptHandle(simulationMode() ? openSimulatedHandle() : openSerialHandle(serialNumber));
    });
}

TARNO_API TARNO_HANDLE TARNO_CALL TARNO_open_socket(const char* host, int32_t port) {
    return guarded<TARNO_HANDLE>(nullptr, [&] {
        return adoptHandle(simulationMode() ? openSimulatedHandle() : openSocketHandle(host, port));
    });
}

}  // extern "C"

// Transports not built yet: opening through them fails. Each factory moves to
// its transport's folder when that transport arrives.

#include "api/handle_factories.h"

namespace tarno {

ICommunicator* openSimulatedHandle() { return nullptr; }
ICommunicator* openSocketHandle(const char*, int32_t) { return nullptr; }

}  // namespace tarno

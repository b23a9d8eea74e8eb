// Transports not built yet: opening through them fails. Each factory moves to
// its transport's folder when that transport arrives.

#include "api/handle_factories.h"

namespace tarno {

ICommunicator* openSerialHandle(const char*) { return nullptr; }

}  // namespace tarno

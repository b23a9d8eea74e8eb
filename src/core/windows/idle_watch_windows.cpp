// No idle watcher on Windows yet: start() refuses, so a handle collects what
// the instrument sends unasked only during its calls.

#include "core/idle_watch.h"

namespace tarno {

bool IdleWatch::start(intptr_t, IdleClient*) {
    return false;
}

void IdleWatch::arm() {}

void IdleWatch::disarm() {}

void IdleWatch::stop() {}

}  // namespace tarno

/*
 * One process-wide atomic flag, off at start, which threads may read and set without a lock.
 */
#include "core/library_state.h"

#include <atomic>

namespace tarno {
namespace {
std::atomic<bool> simulation{false};
}

bool simulationMode() {
    return simulation.load();
}
void enableSimulationMode() {
    simulation.store(true);
}

}  // namespace tarno

/*
 * Records that a turn has ended, then starts the wait for quiet unless the waiting flag shows one
 * already pending.
 */
#include "core/idle_watch.h"

namespace tarno {

bool IdleWatch::endTurn(bool armWhenQuiet) {
    quiet_.turns.fetch_add(1, std::memory_order_relaxed);
    quiet_.busy.store(false, std::memory_order_relaxed);
    if (id_ == 0 || !armWhenQuiet) return false;
    if (quiet_.waiting.exchange(true)) return true;
    if (waitForQuiet(id_)) return true;
    quiet_.waiting.store(false);
    return false;
}

}  // namespace tarno

/*
 * Picks out handles that went from one tick to the next without a turn. Each tick compacts the
 * entries in place, keeping those still in use and handing the ids of the others to the caller.
 */
#include "core/quiet_list.h"

#include <algorithm>

namespace tarno {

// Static, so it counts the entries of all lists together; each list adds and subtracts its own.
std::atomic<size_t> QuietList::waiting_{0};

bool QuietList::add(uint64_t id, QuietState* state) noexcept {
    try {
        entries_.push_back(Entry{id, state, 0, true});
    } catch (...) {
        return false;
    }
    waiting_.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void QuietList::remove(uint64_t id) {
    const auto kept =
        std::remove_if(entries_.begin(), entries_.end(), [id](const Entry& entry) { return entry.id == id; });
    resize(static_cast<size_t>(kept - entries_.begin()));
}

void QuietList::resize(size_t size) {
    waiting_.fetch_sub(entries_.size() - size, std::memory_order_relaxed);
    entries_.resize(size);
}

void QuietList::tick(std::vector<uint64_t>& due) {
    due.clear();
    auto kept = entries_.begin();
    for (Entry& entry : entries_) {
        const uint32_t turns = entry.state->turns.load(std::memory_order_relaxed);
        // A fresh entry has no earlier count to compare with: added at turns 7, it is kept by the
        // first tick, which stores 7, and falls due at the second if turns is still 7 and busy is
        // false.
        if (entry.fresh || turns != entry.seen || entry.state->busy.load(std::memory_order_relaxed)) {
            entry.fresh = false;
            entry.seen = turns;
            *kept++ = entry;
            continue;
        }
        // Cleared first: a turn that ends from now on puts the handle back.
        entry.state->waiting.store(false);
        due.push_back(entry.id);
    }
    resize(static_cast<size_t>(kept - entries_.begin()));
}

}  // namespace tarno

#pragma once

// The handles whose arming waits until they have been quiet for a while, as
// a watcher keeps them. Arming and disarming around every call would cost
// two changes of the watcher's set per call; instead the caller marks its
// turn and counts it when it ends, and the watcher arms the handle once a
// whole tick has passed with no turn running or ended. Used under the
// watcher's lock.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

namespace tarno {

// How often the watcher looks at the waiting handles, while there are any.
// Each look is a wake-up, which costs about as much as a few calls: it pays
// only for runs of calls that come closer than this.
inline constexpr std::chrono::milliseconds kQuietTick{10};

// Shared by a handle's callers and the watcher, without a lock on the
// callers' side.
struct QuietState {
    std::atomic<bool> waiting{false};  // on the watcher's list
    std::atomic<bool> busy{false};     // a turn runs
    std::atomic<uint32_t> turns{0};    // turns ended, counted on
};

class QuietList {
public:
    QuietList() = default;
    ~QuietList() { resize(0); }
    QuietList(const QuietList&) = delete;
    QuietList& operator=(const QuietList&) = delete;

    bool empty() const { return entries_.empty(); }
    // The handles on any list now (there is one watcher), without a lock.
    static size_t waitingNow() { return waiting_.load(std::memory_order_relaxed); }
    // state lives until remove(id). False when out of memory.
    bool add(uint64_t id, QuietState* state) noexcept;
    void remove(uint64_t id);
    // Once per tick: takes out the handles with no turn running or ended
    // since the last tick, marked as not waiting, into due.
    void tick(std::vector<uint64_t>& due);

private:
    struct Entry {
        uint64_t id;
        QuietState* state;
        uint32_t seen;  // turns at the last tick
        bool fresh;     // added since the last tick
    };
    void resize(size_t size);

    std::vector<Entry> entries_;
    static std::atomic<size_t> waiting_;
};

}  // namespace tarno

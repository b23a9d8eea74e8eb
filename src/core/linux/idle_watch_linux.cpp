// The idle watcher on Linux: one thread, one-shot arming, and the watched
// descriptors spread over a few epoll sets nested in the one the thread
// waits on. Arming and disarming change a registration twice per call, and
// each change holds its set's lock: one set for every handle would make
// callers on many handles queue for it. Handles in a run of short calls
// wait on a QuietList instead, and the thread wakes every kQuietTick while
// any do.

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/idle_watch.h"

namespace tarno {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kArmedEvents = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
// Disarmed, but a hang-up or error may still be reported once.
constexpr uint32_t kDisarmedEvents = EPOLLONESHOT;
constexpr int kEventsPerWait = 64;
constexpr size_t kSets = 16;
// The tag of the wake-up descriptor in the thread's set; the sets are tagged
// with their index.
constexpr uint64_t kWakeTag = kSets;

class Watcher {
public:
    static Watcher& instance() {
        // Never destroyed: its thread may still wait when the process exits
        // (the library is linked nodelete, so no dlclose unmaps it).
        static Watcher* watcher = new Watcher;
        return *watcher;
    }

    uint64_t add(int fd, IdleClient* client, QuietState* quiet) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!startLocked()) return 0;
        const uint64_t id = nextId_++;
        epoll_event event{};
        event.events = kDisarmedEvents;
        event.data.u64 = id;
        if (epoll_ctl(sets_[id % kSets].load(), EPOLL_CTL_ADD, fd, &event) != 0) return 0;
        clients_.emplace(id, Client{client, quiet});
        return id;
    }

    // Puts the handle on the quiet list; false when it could not be taken.
    bool waitForQuiet(uint64_t id) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = clients_.find(id);
        if (found == clients_.end()) return false;
        if (!quiet_.add(id, found->second.quiet)) return false;
        if (sleeping_) {
            sleeping_ = false;
            const uint64_t one = 1;
            // A failed write leaves a wake-up pending already.
            static_cast<void>(write(wake_, &one, sizeof one));
        }
        return true;
    }

    // Without the lock: the sets live as long as the process.
    void modify(int fd, uint64_t id, uint32_t events) {
        epoll_event event{};
        event.events = events;
        event.data.u64 = id;
        epoll_ctl(sets_[id % kSets].load(std::memory_order_acquire), EPOLL_CTL_MOD, fd, &event);
    }

    void remove(int fd, uint64_t id) {
        std::unique_lock<std::mutex> lock(mutex_);
        clients_.erase(id);
        quiet_.remove(id);
        epoll_ctl(sets_[id % kSets].load(std::memory_order_relaxed), EPOLL_CTL_DEL, fd, nullptr);
        // A report taken from epoll before the erase finds no client; one
        // already running is waited for.
        reported_.wait(lock, [&] { return running_ != id; });
    }

private:
    struct Client {
        IdleClient* client;
        QuietState* quiet;
    };

    Watcher() {
        for (std::atomic<int>& set : sets_) set.store(-1);
    }

    // The thread's set, the sets it holds and its wake-up, made once; false
    // when the system refused.
    bool startLocked() {
        if (epoll_ >= 0) return true;
        const int epoll = epoll_create1(EPOLL_CLOEXEC);
        const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        epoll_event wakeEvent{};
        wakeEvent.events = EPOLLIN;
        wakeEvent.data.u64 = kWakeTag;
        if (epoll < 0 || wake < 0 || epoll_ctl(epoll, EPOLL_CTL_ADD, wake, &wakeEvent) != 0) {
            if (wake >= 0) close(wake);
            if (epoll >= 0) close(epoll);
            return false;
        }
        for (size_t index = 0; index < kSets; ++index) {
            const int set = epoll_create1(EPOLL_CLOEXEC);
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.u64 = index;
            if (set < 0 || epoll_ctl(epoll, EPOLL_CTL_ADD, set, &event) != 0) {
                if (set >= 0) close(set);
                closeSetsLocked();
                close(wake);
                close(epoll);
                return false;
            }
            sets_[index].store(set, std::memory_order_release);
        }
        epoll_ = epoll;
        wake_ = wake;
        std::thread([this] { run(); }).detach();
        return true;
    }

    void closeSetsLocked() {
        for (std::atomic<int>& set : sets_) {
            if (set.load() >= 0) close(set.exchange(-1));
        }
    }

    void run() {
        epoll_event ready[kEventsPerWait];
        epoll_event events[kEventsPerWait];
        std::vector<uint64_t> due;
        Clock::time_point nextTick = Clock::time_point::max();
        while (true) {
            const int count = epoll_wait(epoll_, ready, kEventsPerWait, untilTick(nextTick));
            if (count < 0 && errno != EINTR) return;
            for (int i = 0; i < count; ++i) {
                if (ready[i].data.u64 == kWakeTag) {
                    uint64_t wakes = 0;
                    static_cast<void>(read(wake_, &wakes, sizeof wakes));
                    continue;
                }
                const int set = sets_[ready[i].data.u64].load(std::memory_order_acquire);
                const int reports = epoll_wait(set, events, kEventsPerWait, 0);
                for (int j = 0; j < reports; ++j) report(events[j].data.u64, &IdleClient::onIdleInput);
            }
            if (Clock::now() < nextTick) continue;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                quiet_.tick(due);
            }
            for (const uint64_t id : due) report(id, &IdleClient::onQuiet);
        }
    }

    // The wait before the next tick in milliseconds, -1 (for ever) with no
    // handle waiting for quiet. Starts the ticks when one is.
    int untilTick(Clock::time_point& nextTick) {
        std::lock_guard<std::mutex> lock(mutex_);
        const Clock::time_point now = Clock::now();
        if (quiet_.empty()) {
            sleeping_ = true;
            nextTick = Clock::time_point::max();
            return -1;
        }
        sleeping_ = false;
        if (nextTick == Clock::time_point::max()) nextTick = now + kQuietTick;
        if (nextTick <= now) nextTick = now + kQuietTick;
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(nextTick - now).count());
    }

    void report(uint64_t id, void (IdleClient::*call)() noexcept) {
        IdleClient* client = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const auto found = clients_.find(id);
            if (found == clients_.end()) return;
            client = found->second.client;
            running_ = id;
        }
        (client->*call)();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_ = 0;
        }
        reported_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable reported_;  // with mutex_
    std::unordered_map<uint64_t, Client> clients_;
    QuietList quiet_;
    uint64_t nextId_ = 1;
    uint64_t running_ = 0;   // the id whose report runs now, 0 for none
    int epoll_ = -1;         // the thread's: holds the sets and wake_
    int wake_ = -1;          // an eventfd that ends the thread's wait
    bool sleeping_ = false;  // the thread waits with no tick to come
    std::array<std::atomic<int>, kSets> sets_;
};

}  // namespace

bool IdleWatch::start(intptr_t descriptor, IdleClient* client) {
    if (id_ != 0 || descriptor < 0) return false;
    quiet_.waiting.store(false);
    id_ = Watcher::instance().add(static_cast<int>(descriptor), client, &quiet_);
    if (id_ != 0) descriptor_ = descriptor;
    return id_ != 0;
}

void IdleWatch::arm() {
    if (id_ != 0) Watcher::instance().modify(static_cast<int>(descriptor_), id_, kArmedEvents);
}

void IdleWatch::disarm() {
    if (id_ != 0) Watcher::instance().modify(static_cast<int>(descriptor_), id_, kDisarmedEvents);
}

bool IdleWatch::waitForQuiet(uint64_t id) {
    return Watcher::instance().waitForQuiet(id);
}

void IdleWatch::stop() {
    if (id_ == 0) return;
    Watcher::instance().remove(static_cast<int>(descriptor_), id_);
    id_ = 0;
    descriptor_ = -1;
}

}  // namespace tarno

// The idle watcher on Linux: one thread, one-shot arming, and the watched
// descriptors spread over a few epoll sets nested in the one the thread
// waits on. Arming and disarming change a registration twice per call, and
// each change holds its set's lock: one set for every handle would make
// callers on many handles queue for it.

#include <sys/epoll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "transport/idle_watch.h"

namespace tarno {

namespace {

constexpr uint32_t kArmedEvents = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
// Disarmed, but a hang-up or error may still be reported once.
constexpr uint32_t kDisarmedEvents = EPOLLONESHOT;
constexpr int kEventsPerWait = 64;
constexpr size_t kSets = 16;

class Watcher {
public:
    static Watcher& instance() {
        // Never destroyed: its thread may still wait when the process exits
        // (the library is linked nodelete, so no dlclose unmaps it).
        static Watcher* watcher = new Watcher;
        return *watcher;
    }

    uint64_t add(int fd, IdleClient* client) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!startLocked()) return 0;
        const uint64_t id = nextId_++;
        epoll_event event{};
        event.events = kDisarmedEvents;
        event.data.u64 = id;
        if (epoll_ctl(sets_[id % kSets].load(), EPOLL_CTL_ADD, fd, &event) != 0) return 0;
        clients_.emplace(id, client);
        return id;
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
        epoll_ctl(sets_[id % kSets].load(std::memory_order_relaxed), EPOLL_CTL_DEL, fd, nullptr);
        // A report taken from epoll before the erase finds no client; one
        // already running is waited for.
        reported_.wait(lock, [&] { return running_ != id; });
    }

private:
    Watcher() {
        for (std::atomic<int>& set : sets_) set.store(-1);
    }

    // The thread's set and the sets it holds, and the thread, made once;
    // false when the system refused any of them.
    bool startLocked() {
        if (epoll_ >= 0) return true;
        const int epoll = epoll_create1(EPOLL_CLOEXEC);
        for (size_t index = 0; epoll >= 0 && index < kSets; ++index) {
            const int set = epoll_create1(EPOLL_CLOEXEC);
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.u64 = index;
            if (set < 0 || epoll_ctl(epoll, EPOLL_CTL_ADD, set, &event) != 0) {
                if (set >= 0) close(set);
                closeSetsLocked();
                close(epoll);
                return false;
            }
            sets_[index].store(set, std::memory_order_release);
        }
        if (epoll < 0) return false;
        try {
            std::thread([this, epoll] { run(epoll); }).detach();
        } catch (...) {
            // No thread (address space or thread limit): nothing is recorded,
            // so that a later start tries again.
            closeSetsLocked();
            close(epoll);
            return false;
        }
        epoll_ = epoll;
        return true;
    }

    void closeSetsLocked() {
        for (std::atomic<int>& set : sets_) {
            if (set.load() >= 0) close(set.exchange(-1));
        }
    }

    void run(int epoll) {
        epoll_event ready[kEventsPerWait];
        epoll_event events[kEventsPerWait];
        while (true) {
            const int count = epoll_wait(epoll, ready, kEventsPerWait, -1);
            if (count < 0 && errno != EINTR) return;
            for (int i = 0; i < count; ++i) {
                const int set = sets_[ready[i].data.u64].load(std::memory_order_acquire);
                const int reports = epoll_wait(set, events, kEventsPerWait, 0);
                for (int j = 0; j < reports; ++j) report(events[j].data.u64);
            }
        }
    }

    void report(uint64_t id) {
        IdleClient* client = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const auto found = clients_.find(id);
            if (found == clients_.end()) return;
            client = found->second;
            running_ = id;
        }
        client->onIdleInput();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_ = 0;
        }
        reported_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable reported_;  // with mutex_
    std::unordered_map<uint64_t, IdleClient*> clients_;
    uint64_t nextId_ = 1;
    uint64_t running_ = 0;  // the id whose report runs now, 0 for none
    int epoll_ = -1;        // the thread's: holds the sets
    std::array<std::atomic<int>, kSets> sets_;
};

}  // namespace

bool IdleWatch::start(intptr_t descriptor, IdleClient* client) {
    if (id_ != 0 || descriptor < 0) return false;
    id_ = Watcher::instance().add(static_cast<int>(descriptor), client);
    if (id_ != 0) descriptor_ = descriptor;
    return id_ != 0;
}

void IdleWatch::arm() {
    if (id_ != 0) Watcher::instance().modify(static_cast<int>(descriptor_), id_, kArmedEvents);
}

void IdleWatch::disarm() {
    if (id_ != 0) Watcher::instance().modify(static_cast<int>(descriptor_), id_, kDisarmedEvents);
}

// Arming changes the registration, and epoll then reports a descriptor that
// is ready already: nothing is missed.
void IdleWatch::lookOnNextArm() {}

void IdleWatch::stop() {
    if (id_ == 0) return;
    Watcher::instance().remove(static_cast<int>(descriptor_), id_);
    id_ = 0;
    descriptor_ = -1;
}

}  // namespace tarno

// The idle watcher on Linux: one epoll set, one thread, one-shot arming.

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "core/idle_watch.h"

namespace tarno {

namespace {

constexpr uint32_t kArmedEvents = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
// Disarmed, but a hang-up or error may still be reported once.
constexpr uint32_t kDisarmedEvents = EPOLLONESHOT;
constexpr int kEventsPerWait = 64;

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
        if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) return 0;
        clients_.emplace(id, client);
        return id;
    }

    void modify(int fd, uint64_t id, uint32_t events) {
        epoll_event event{};
        event.events = events;
        event.data.u64 = id;
        epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event);
    }

    void remove(int fd, uint64_t id) {
        std::unique_lock<std::mutex> lock(mutex_);
        clients_.erase(id);
        epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        // A report taken from epoll before the erase finds no client; one
        // already running is waited for.
        reported_.wait(lock, [&] { return running_ != id; });
    }

private:
    Watcher() = default;

    bool startLocked() {
        if (epoll_ >= 0) return true;
        epoll_ = epoll_create1(EPOLL_CLOEXEC);
        if (epoll_ < 0) return false;
        std::thread([this] { run(); }).detach();
        return true;
    }

    void run() {
        epoll_event events[kEventsPerWait];
        while (true) {
            const int count = epoll_wait(epoll_, events, kEventsPerWait, -1);
            if (count < 0 && errno != EINTR) return;
            for (int i = 0; i < count; ++i) report(events[i].data.u64);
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
    int epoll_ = -1;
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

void IdleWatch::stop() {
    if (id_ == 0) return;
    Watcher::instance().remove(static_cast<int>(descriptor_), id_);
    id_ = 0;
    descriptor_ = -1;
}

}  // namespace tarno

// The idle watcher on Windows: one thread waits in WSAPoll on the armed
// sockets and on the read end of a loopback wake-up pair. Arming a socket
// that the thread is not polling sends it a wake-up byte, so that it takes
// the socket in; a report disarms its socket before it runs.

// winsock2.h brings windows.h in after itself.
#include <winsock2.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/idle_watch.h"
#include "core/windows/wake_pair_windows.h"

namespace tarno {

namespace {

// Besides data: end of stream, an error or a closed socket.
constexpr SHORT kReadyEvents = POLLRDNORM | POLLHUP | POLLERR | POLLNVAL;

// Keeps the module that holds the watcher's code loaded: its thread may
// still wait when the application frees the library.
void pinThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&pinThisModule), &module);
}

class Watcher {
public:
    static Watcher& instance() {
        // Never destroyed: its thread may still wait when the process exits.
        static Watcher* watcher = new Watcher;
        return *watcher;
    }

    uint64_t add(SOCKET s, IdleClient* client) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!startLocked()) return 0;
        const uint64_t id = nextId_++;
        entries_.emplace(id, Entry{s, client});
        return id;
    }

    void setArmed(uint64_t id, bool armed) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = entries_.find(id);
        if (found == entries_.end()) return;
        found->second.armed = armed;
        // A disarmed socket still polled is dropped when it next reports.
        if (armed && !found->second.polled) wakeLocked();
    }

    void remove(uint64_t id) {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto found = entries_.find(id);
        if (found == entries_.end()) return;
        // The thread must not go on polling a socket that is about to close.
        if (found->second.polled) wakeLocked();
        entries_.erase(found);
        reported_.wait(lock, [&] { return running_ != id; });
    }

private:
    struct Entry {
        SOCKET socket;
        IdleClient* client;
        bool armed = false;
        bool polled = false;  // in the set the thread waits on now
    };

    Watcher() = default;

    bool startLocked() {
        if (started_) return !failed_;
        // The watcher's own use of Winsock: the application's last
        // WSACleanup must not close the wake-up pair.
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
        if (!wake_.open()) {
            WSACleanup();
            return false;
        }
        pinThisModule();
        std::thread([this] { run(); }).detach();
        started_ = true;
        return true;
    }

    void wakeLocked() {
        if (!wakePending_) wake_.wake();
        wakePending_ = true;
    }

    void run() {
        std::vector<WSAPOLLFD> set;
        std::vector<uint64_t> ids;
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            set.assign(1, WSAPOLLFD{wake_.readEnd(), POLLRDNORM, 0});
            ids.assign(1, 0);
            for (auto& [id, entry] : entries_) {
                entry.polled = entry.armed;
                if (!entry.armed) continue;
                set.push_back(WSAPOLLFD{entry.socket, POLLRDNORM, 0});
                ids.push_back(id);
            }
            lock.unlock();
            const int ready = WSAPoll(set.data(), static_cast<ULONG>(set.size()), -1);
            lock.lock();
            if (ready == SOCKET_ERROR) {
                // Nothing is collected between calls from now on.
                failed_ = true;
                for (auto& [id, entry] : entries_) entry.polled = false;
                return;
            }
            if ((set[0].revents & kReadyEvents) != 0) {
                wake_.drain();
                wakePending_ = false;
            }
            for (size_t i = 1; i < set.size(); ++i) {
                if ((set[i].revents & kReadyEvents) != 0) reportLocked(ids[i], lock);
            }
        }
    }

    void reportLocked(uint64_t id, std::unique_lock<std::mutex>& lock) {
        const auto found = entries_.find(id);
        if (found == entries_.end() || !found->second.armed) return;
        found->second.armed = false;
        IdleClient* client = found->second.client;
        running_ = id;
        lock.unlock();
        client->onIdleInput();
        lock.lock();
        running_ = 0;
        reported_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable reported_;  // with mutex_
    std::unordered_map<uint64_t, Entry> entries_;
    WakePair wake_;
    uint64_t nextId_ = 1;
    uint64_t running_ = 0;  // the id whose report runs now, 0 for none
    bool started_ = false;
    bool failed_ = false;
    bool wakePending_ = false;
};

}  // namespace

bool IdleWatch::start(intptr_t descriptor, IdleClient* client) {
    if (id_ != 0 || descriptor < 0) return false;
    id_ = Watcher::instance().add(static_cast<SOCKET>(descriptor), client);
    if (id_ != 0) descriptor_ = descriptor;
    return id_ != 0;
}

void IdleWatch::arm() {
    if (id_ != 0) Watcher::instance().setArmed(id_, true);
}

void IdleWatch::disarm() {
    if (id_ != 0) Watcher::instance().setArmed(id_, false);
}

void IdleWatch::stop() {
    if (id_ == 0) return;
    Watcher::instance().remove(id_);
    id_ = 0;
    descriptor_ = -1;
}

}  // namespace tarno

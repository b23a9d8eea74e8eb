/*
 * Keeps each accepted client in a list entry with its own Bridge, and tears finished ones down on
 * a separate thread. serve() adds the entry and starts the bridge, the bridge reports its end
 * through onFinished(), and reapLoop() then removes and destroys it. The list, the entry flags and
 * stopping_ are guarded by mutex_, which must be free whenever a bridge is destroyed, because the
 * bridge's threads may be waiting for it in onFinished().
 */
#include "connection_pool.h"

#include <exception>

namespace tarno_sim {

ConnectionPool::ConnectionPool(size_t limit, const BridgeSettings& settings)
    : limit_(limit), settings_(settings) {
    reaper_ = std::thread([this] { reapLoop(); });
}

ConnectionPool::~ConnectionPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    reaper_.join();
    // The entries stay alive while their bridges end: a bridge's last thread
    // may still report to its entry.
    std::list<Entry> entries;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entries.swap(entries_);
    }
    // Ask all of them first, so that they wind down side by side; each reset below joins one
    // bridge's threads.
    for (Entry& entry : entries) entry.bridge->requestStop();
    for (Entry& entry : entries) entry.bridge.reset();
}

bool ConnectionPool::serve(net::Socket client, std::string& why) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (entries_.size() >= limit_) {
        lock.unlock();
        net::closeSocket(client);
        why = "already serving " + std::to_string(limit_) + " connections";
        return false;
    }
    Entry* entry = nullptr;
    try {
        // The callback keeps this address, which a list leaves unchanged when other entries come
        // and go.
        entry = &entries_.emplace_back();
        entry->bridge = std::make_unique<Bridge>(
            client, [this, entry] { onFinished(entry); }, settings_);
    } catch (const std::exception& error) {
        if (entry) entries_.pop_back();
        lock.unlock();
        net::closeSocket(client);
        why = error.what();
        return false;
    }
    lock.unlock();
    bool started = true;
    try {
        entry->bridge->start();
    } catch (const std::exception& error) {
        why = error.what();
        started = false;
    }
    lock.lock();
    // The bridge may report its end while start() still runs; until this flag is set the reaper
    // leaves it alone.
    entry->started = true;
    if (!started) entry->finished = true;  // torn down, and the socket closed, by the reaper
    if (entry->finished) changed_.notify_all();
    return started;
}

void ConnectionPool::onFinished(Entry* entry) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entry->finished = true;
    }
    changed_.notify_all();
}

void ConnectionPool::reapLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] {
            if (stopping_) return true;
            for (const Entry& entry : entries_) {
                if (entry.started && entry.finished) return true;
            }
            return false;
        });
        if (stopping_) return;
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (!(it->started && it->finished)) {
                ++it;
                continue;
            }
            std::unique_ptr<Bridge> bridge = std::move(it->bridge);
            // The slot is free before the slow teardown begins.
            it = entries_.erase(it);
            lock.unlock();
            bridge.reset();
            lock.lock();
        }
    }
}

}  // namespace tarno_sim

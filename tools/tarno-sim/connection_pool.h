#pragma once

// The connections being served, at most a fixed number at once. A finished
// connection is torn down on a thread of the pool's own, so that a slow
// teardown never holds up accepting the next client.

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "bridge.h"

namespace tarno_sim {

class ConnectionPool {
public:
    // Each connection's bridge takes settings.
    ConnectionPool(size_t limit, const BridgeSettings& settings = {});
    // Stops every connection at once, then waits for them.
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // Serves the client on a bridge of its own. When the pool is full or the
    // bridge cannot be started, closes the socket at once and returns false
    // with the reason.
    bool serve(net::Socket client, std::string& why);

private:
    struct Entry {
        std::unique_ptr<Bridge> bridge;
        bool started = false;
        bool finished = false;
    };
    void onFinished(Entry* entry);
    void reapLoop();

    const size_t limit_;
    const BridgeSettings settings_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::list<Entry> entries_;
    bool stopping_ = false;
    std::thread reaper_;
};

}  // namespace tarno_sim

#pragma once

// Watching the descriptor of a handle between calls, so that what the
// instrument sends unasked is collected without a thread per handle: one
// library-wide thread waits on every watched descriptor and calls the
// client's onIdleInput when one is ready.
//
// What a platform supplies (linux/idle_watch_linux.cpp; elsewhere any
// poll-style wait, such as WSAPoll over the watched sockets with a loopback
// socket or a short re-poll to take changes in): the members below, and one
// thread that starts with the first watch. Ready means data, end of stream,
// hang-up, an error or an invalid descriptor (POLLHUP, POLLERR and POLLNVAL
// count as ready). An arming reports at most once; a report may also come
// for a hang-up while disarmed. A turn ended with endTurn(true) keeps the
// handle on a QuietList, and onQuiet is called once a whole kQuietTick has
// passed with no turn running or ended.

#include <cstdint>

#include "core/quiet_list.h"

namespace tarno {

class IdleClient {
public:
    // Called on the watcher's thread; must not block and must not call
    // stop() of its own watch.
    virtual void onIdleInput() noexcept = 0;
    // Called on the watcher's thread once the handle has been quiet after
    // armWhenQuiet(); the client arms if it is still idle. Same rules.
    virtual void onQuiet() noexcept = 0;

protected:
    ~IdleClient() = default;
};

class IdleWatch {
public:
    IdleWatch() = default;
    ~IdleWatch() { stop(); }
    IdleWatch(const IdleWatch&) = delete;
    IdleWatch& operator=(const IdleWatch&) = delete;

    // Watches descriptor for client, disarmed. False when the system refused
    // (nothing is collected between calls then).
    bool start(intptr_t descriptor, IdleClient* client);
    bool active() const { return id_ != 0; }
    // Reports the next readiness, once.
    void arm();
    void disarm();
    // A call's turn on the handle starts, and ends. When it ends with
    // armWhenQuiet, onQuiet follows once the handle has been quiet; without a
    // system call while the handle is already waiting. True when onQuiet is
    // to come; false otherwise, or when the watcher could not take the
    // handle (arm at once then).
    void beginTurn() { quiet_.busy.store(true, std::memory_order_relaxed); }
    bool endTurn(bool armWhenQuiet);
    // Ends the watch; returns once no report for it is running or to come.
    // Before the descriptor is closed. Idempotent.
    void stop();

private:
    // The platform's part of endTurn: puts id on the watcher's list.
    static bool waitForQuiet(uint64_t id);

    intptr_t descriptor_ = -1;
    uint64_t id_ = 0;
    QuietState quiet_;
};

}  // namespace tarno

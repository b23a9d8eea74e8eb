#pragma once

// Watching the descriptor of a handle between calls, so that what the
// instrument sends unasked is collected without a thread per handle: the
// client's onIdleInput is called when an armed descriptor is ready.
//
// The engine drives it through its idle hook (core/communicator.h); the TCP
// transport (socket_communicator.h) owns one per socket.
//
// What a platform supplies: the members below, and the waits that report.
// On Linux (linux/idle_watch_linux.cpp) one library-wide thread waits on
// every watched descriptor; on Windows (windows/idle_watch_windows.cpp) each
// socket's event is waited for by the system's thread pool. Ready means data,
// end of stream, hang-up, an error or an invalid descriptor (POLLHUP, POLLERR
// and POLLNVAL count as ready). An arming reports at most once; a report may
// also come for a hang-up while disarmed, or for an arming just ended.

#include <cstdint>

#include "core/idle_client.h"

namespace tarno {

class IdleWatch {
public:
    IdleWatch() = default;
    ~IdleWatch() { stop(); }
    IdleWatch(const IdleWatch&) = delete;
    IdleWatch& operator=(const IdleWatch&) = delete;

    // Watches descriptor for client, disarmed. False when the system refused
    // (nothing is collected between calls then).
    bool start(intptr_t descriptor, IdleClient* client);
    // Reports the next readiness, once.
    void arm();
    void disarm();
    // The next arm() looks at the descriptor itself: input may wait that
    // raised nothing (on Windows, what is left after a receive that filled
    // its buffer). Any thread.
    void lookOnNextArm();
    // Ends the watch; returns once no report for it is running or to come.
    // Before the descriptor is closed, and with no arm() running or to come.
    // Idempotent.
    void stop();

private:
    intptr_t descriptor_ = -1;
    uint64_t id_ = 0;
};

}  // namespace tarno

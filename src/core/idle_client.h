#pragma once

// The engine's side of watching a transport between calls: the transport's
// watch (transport/idle_watch.h) calls onIdleInput when input waits.

namespace tarno {

class IdleClient {
public:
    // Called on the watcher's thread (a pool thread on Windows); must not
    // block and must not stop its own watch.
    virtual void onIdleInput() noexcept = 0;

protected:
    ~IdleClient() = default;
};

}  // namespace tarno

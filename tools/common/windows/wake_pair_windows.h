#pragma once

// A connected pair of loopback sockets, both non-blocking: a thread waiting in
// WSAPoll watches the read end beside its other sockets, and another thread
// wakes it by sending a byte on the write end.

#include <winsock2.h>

namespace tarno {

class WakePair {
public:
    WakePair() = default;
    ~WakePair() { close(); }
    WakePair(const WakePair&) = delete;
    WakePair& operator=(const WakePair&) = delete;

    // Connects the pair over 127.0.0.1; false when the network stack is not
    // started or refuses.
    bool open();
    bool valid() const { return readEnd_ != INVALID_SOCKET; }
    SOCKET readEnd() const { return readEnd_; }
    // A full buffer already holds a pending wake-up.
    void wake();
    // Takes every pending wake-up byte.
    void drain();
    void close();

private:
    SOCKET readEnd_ = INVALID_SOCKET;
    SOCKET writeEnd_ = INVALID_SOCKET;
};

}  // namespace tarno

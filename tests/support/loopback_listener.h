#pragma once

// The loopback peer's platform calls: a listening socket on an ephemeral port
// of 127.0.0.1, and a wake-up that another thread uses to end its waits
// (POSIX: a pipe; Windows: a loopback socket pair). Sends, receives and
// closes of the accepted connections go through the library's network layer
// (transport/net_platform.h), which must be started (net::startup) first.

#include <chrono>
#include <cstdint>
#include <memory>

#include "transport/net_platform.h"

namespace tarno::test {

class LoopbackListener {
public:
    using Socket = net::Socket;
    enum class Event { Readable, Woken, TimedOut, Failed };
    static constexpr std::chrono::milliseconds kNoLimit{-1};

    // Listens; throws std::runtime_error when the system refuses.
    LoopbackListener();
    // Closes the listener and the wake-up.
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    uint16_t port() const;
    // The next connection, or net::kInvalidSocket. Blocks unless a client
    // waits (waitForClient).
    Socket accept();

    // Blocks until a client waits to be accepted.
    Event waitForClient();
    // Blocks until the connection has something to receive (data, the end
    // of the stream or an error), for at most limit (kNoLimit: no limit).
    // Either wait ends with Woken when wake() was called since the last
    // Woken, and takes that wake-up.
    Event waitReadable(Socket connection, std::chrono::milliseconds limit = kNoLimit);
    // Ends the wait in progress, or else the next one. Any thread.
    void wake();

    // Makes the close of connection a reset (RST) instead of an orderly end.
    static void resetOnClose(Socket connection);

private:
    struct Sockets;
    std::unique_ptr<Sockets> sockets_;
};

}  // namespace tarno::test

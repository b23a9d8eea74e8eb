#pragma once

// The TCP transport under the engine: one connected socket, written by the
// command thread and read by the reader thread.

#include <atomic>
#include <cstdint>

#include "core/communicator.h"
#include "transport/net_platform.h"

namespace tarno {

class socket_communicator : public ICommunicator {
public:
    socket_communicator() = default;
    ~socket_communicator() override;

    // Connects to host and port and turns off send coalescing (each command
    // goes out as two small writes). False when the connection failed.
    bool connect(const char* host, int32_t port);

    // 0 when all bytes were sent; kNoSocket without a connection (never
    // connected, or closed, also while the send was under way); else the
    // negated Winsock error.
    int32_t write(const char* data, int32_t length) override;
    // One receive of at most capacity bytes: the count; kPeerClosed when the
    // peer has closed; -10060 when the receive time-out passed without data;
    // kNoSocket without a connection; else the negated Winsock error.
    int32_t read(char* buffer, int32_t capacity) override;
    // Stops the conversation and shuts the socket down in both directions,
    // which releases a send or receive blocked in another thread. The socket
    // itself is closed on destruction, once both threads have ended, so that
    // its descriptor cannot be reused while a thread still holds it.
    void close() override;

    // Send and receive time-outs in milliseconds (0 = none). Takes effect on
    // a receive already waiting, too. 0 on success or without a connection;
    // -1 when the system refuses or milliseconds is negative.
    int32_t setTimeout(int32_t milliseconds);

    // Discards what the peer sends before the first command: reads 8 bytes
    // at a time with 1000 ms time-outs until a read times out, fails or
    // finds the connection closed, then sets the time-outs back to none.
    void drainStaleInput();

private:
    bool connected() const { return socketHandle_ != net::kInvalidSocket && !released_.load(); }

    net::Socket socketHandle_ = net::kInvalidSocket;  // set once by connect
    std::atomic<bool> released_{false};               // set once by close
    std::atomic<int32_t> receiveTimeout_{0};          // milliseconds, 0 = none
    net::ReadWaiter readWaiter_;
};

}  // namespace tarno

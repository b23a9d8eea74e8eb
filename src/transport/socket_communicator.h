#pragma once

// The TCP transport under the engine: one connected socket, written and read
// by the caller whose turn it is, and watched between calls.

#include <atomic>
#include <chrono>
#include <cstdint>

#include "core/communicator.h"
#include "transport/idle_watch.h"
#include "transport/line_joiner.h"
#include "transport/net_platform.h"
#include "transport/socket_waits.h"

namespace tarno {

// The drain at open ends after this much quiet, and at the latest after
// kDrainLimit however much the instrument keeps sending.
inline constexpr std::chrono::milliseconds kDrainQuiet{1000};
inline constexpr std::chrono::milliseconds kDrainLimit{3000};

class socket_communicator : public ICommunicator {
public:
    socket_communicator() = default;
    ~socket_communicator() override;

    // Connects to host and port and turns off send coalescing (each command
    // goes out as two small writes). False when the connection failed.
    bool connect(const char* host, int32_t port);

    // 0 when all bytes were sent; kNoSocket without a connection (never
    // connected, or closed, also while the send was under way); -10060 when
    // deadline passed while the system had no room for the bytes, or the
    // call was cancelled meanwhile; else the negated Winsock error.
    int32_t write(const char* data, int32_t length, Clock::time_point deadline) override;
    // One receive of at most capacity bytes, waiting up to wait: the count;
    // 0 when nothing came (or a signal cut the wait short); kPeerClosed when
    // the peer has closed; kNoSocket without a connection; else the negated
    // Winsock error.
    int32_t read(char* buffer, int32_t capacity, std::chrono::milliseconds wait) override;
    // Stops the conversation and shuts the socket down in both directions,
    // which ends a wait, send or receive in another thread. The socket itself
    // is closed on destruction, once nothing uses it, so that its descriptor
    // cannot be reused meanwhile.
    void close() override;

    // The TCP time-out in milliseconds: each later call, its write and its
    // wait for the reply, ends after at most this long (0 = no bound beyond
    // the reply time-out). The send time-out option is set on the socket as
    // well. 0 on success or without a connection; -1 when the system refuses
    // or milliseconds is negative.
    int32_t setTimeout(int32_t milliseconds);

    // Discards what the peer sends before the first command: reads 8 bytes
    // at a time until kDrainQuiet passes without data, a read fails or finds
    // the connection closed, or kDrainLimit has passed. A line that the limit
    // cut is dropped whole: its rest is no reply.
    void drainStaleInput();

protected:
    bool startIdleWatch(::tarno::IdleClient& client) override;
    void armIdleWatch() override { idleWatch_.arm(); }
    void disarmIdleWatch() override { idleWatch_.disarm(); }
    void stopIdleWatch() override { idleWatch_.stop(); }
    // A short line while the socket has room to send.
    bool writableAtOnce(size_t length) override;

private:
    bool connected() const { return socketHandle_ != net::kInvalidSocket && !released_.load(); }
    // One chunk: what the system takes, waiting for room until deadline.
    int32_t sendBounded(const char* data, int32_t length, bool moreFollows, Clock::time_point deadline);
    // One receive waiting up to waitMs: the count, 0 when nothing came, or
    // the failure value.
    int32_t receiveWithin(char* buffer, int32_t capacity, int32_t waitMs);

    net::Socket socketHandle_ = net::kInvalidSocket;  // set once by connect
    std::atomic<bool> released_{false};               // set once by close
    // The waits' set-up, with a receive limit of kReplyPollInterval; set once
    // by connect.
    net::WaitSetup waits_;
    LineJoiner lineJoiner_;
    IdleWatch idleWatch_;
};

}  // namespace tarno

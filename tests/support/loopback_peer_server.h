#pragma once

// The serving part of LoopbackPeer: the thread that accepts connections on a
// LoopbackListener and plays the script on each, reporting to the peer's on*
// calls. Socket waits end early on the listener's wake-up; timed pauses wait
// on a condition variable that the same stop and close requests notify.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "support/loopback_listener.h"
#include "support/loopback_peer.h"

namespace tarno::test {

class LoopbackPeer::Server {
public:
    // Listens on an ephemeral port and starts serving; throws
    // std::runtime_error when the system refuses.
    explicit Server(LoopbackPeer& owner);
    // Stops serving, joins the thread and closes every socket.
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    uint16_t port() const { return listener_.port(); }
    void closeConnection();

private:
    using Socket = LoopbackListener::Socket;

    // Keeps the network stack started for as long as the server exists.
    struct NetworkStack {
        NetworkStack();
        ~NetworkStack();
        bool started;
    };

    void serve();
    void serveConnection(Socket connection);
    bool repeatGreeting(Socket connection, const PeerScript& script);
    bool sendAnswer(Socket connection, const PeerScript& script, const std::string& reply, bool first);
    void endConnection(Socket connection);

    void wake();
    bool cancelled() const { return stopping_.load() || closeRequested_.load(); }
    // Waits up to duration for a stop or close request; true when one came.
    bool interrupted(std::chrono::milliseconds duration);

    LoopbackPeer& owner_;
    NetworkStack network_;
    LoopbackListener listener_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> closeRequested_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t requests_ = 0;
    std::thread thread_;  // last: started once the rest is ready
};

}  // namespace tarno::test

#pragma once

// One TCP connection served by its own simulated instrument. Three threads:
// the receiver hands the client's complete lines to the simulator one at a
// time, the drainer moves the simulator's replies into an outbox as they
// come, the sender writes the outbox to the client. The receiver waits until
// the simulator has answered a line, moves what is left of its replies into
// the outbox, and only then hands over the next one. So the simulator holds
// at most one of the client's lines (a teardown waits for one answer at
// most), and when the client half-closes every reply is in the outbox. The
// receiver stops reading while the outbox holds more than kOutboxLimit
// bytes, so a client that does not read cannot make the server queue
// without bound.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "net.h"

namespace tarno {
class simulator;
}

namespace tarno_sim {

class Bridge {
public:
    static constexpr size_t kOutboxLimit = 64 * 1024;

    // Takes ownership of socket: the bridge closes it whatever happens.
    // onFinished runs once, on a bridge thread, when the connection is over;
    // it must not destroy the bridge itself.
    Bridge(net::Socket socket, std::function<void()> onFinished);
    // Stops all three directions, joins, stops the simulator, closes.
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Creates the simulator and the threads; throws when the system refuses
    // (the bridge is then stopped and only needs destroying).
    void start();
    // Asks every thread to end without waiting for them.
    void requestStop();

private:
    void receiveLoop();
    void drainLoop();
    void sendLoop();
    // Hands one line over and waits for its answer; false when stopping or
    // when the answer never came.
    bool feed(const std::string& line);
    // Moves the simulator's pending replies into the outbox; with mutex_ held,
    // so that the drainer and the receiver keep them in order.
    void takeReplies();
    void finish();

    const net::Socket socket_;
    const std::function<void()> onFinished_;
    std::unique_ptr<tarno::simulator> instrument_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string outbox_;  // replies not yet taken by the sender
    size_t unsent_ = 0;   // outbox_ and the bytes being sent
    bool stopping_ = false;
    bool repliesComplete_ = false;  // the client half-closed and every reply is in the outbox
    uint64_t linesFed_ = 0;         // receiver only
    std::atomic<bool> finished_{false};

    std::thread receiver_;
    std::thread drainer_;
    std::thread sender_;
};

}  // namespace tarno_sim

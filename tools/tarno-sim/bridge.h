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
// without bound. A scenario's rules (scenario.h) act on each line before the
// simulator sees it; the sender adds the unasked lines they schedule and
// ends the connection when a rule says so.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net.h"
#include "scenario.h"

namespace tarno {
class simulator;
}

namespace tarno_sim {

struct BridgeSettings {
    // A client that sends nothing for this long (its replies sent) is
    // disconnected; zero: never.
    std::chrono::milliseconds idleTimeout{0};
    // A line must be complete this long after its first byte came, else the
    // client is disconnected; zero: no limit.
    std::chrono::milliseconds lineTimeout{0};
    const Scenario* scenario = nullptr;  // outlives every bridge; null: none
};

class Bridge {
public:
    static constexpr size_t kOutboxLimit = 64 * 1024;

    // Takes ownership of socket: the bridge closes it whatever happens.
    // onFinished runs once, on a bridge thread, when the connection is over;
    // it must not destroy the bridge itself.
    Bridge(net::Socket socket, std::function<void()> onFinished, const BridgeSettings& settings = {});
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
    enum class Step { Next, Stop, Ending };
    // An unasked line and when it is due; period: sent again that often.
    struct Unasked {
        std::chrono::steady_clock::time_point due;
        std::string text;
        std::chrono::milliseconds period{0};
        uint64_t left = 0;  // sendings left; 0: no limit
    };

    void receiveLoop();
    void drainLoop();
    void sendLoop();
    // Waits until the socket has something to receive or deadline passes;
    // false on time-out, a stop or a failure.
    bool waitForBytes(std::chrono::steady_clock::time_point deadline);
    // Hands one line over and waits for its answer (or plays the scenario's
    // rule for it). Next: go on; Stop: the bridge is stopping or the answer
    // never came; Ending: the sender ends the connection once the outbox is
    // sent.
    Step feed(const std::string& line);
    // Waits for a rule's delay; false when stopping.
    bool pause(std::chrono::milliseconds delay);
    // Moves the simulator's pending replies into the outbox (or, while
    // holding_, aside into held_); with mutex_ held, so that the drainer and
    // the receiver keep them in order.
    void takeReplies();
    // Adds whole lines to the outbox; with mutex_ held.
    void post(const std::string& lines);
    // Posts the unasked lines that are due and schedules their next time;
    // with mutex_ held.
    void postDueLines(std::chrono::steady_clock::time_point now);
    void finish();

    const net::Socket socket_;
    const std::function<void()> onFinished_;
    const BridgeSettings settings_;
    std::unique_ptr<tarno::simulator> instrument_;
    std::unique_ptr<ScenarioPlay> play_;  // receiver only

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string outbox_;  // replies not yet taken by the sender
    size_t unsent_ = 0;   // outbox_ and the bytes being sent
    bool stopping_ = false;
    bool repliesComplete_ = false;  // the client half-closed and every reply is in the outbox
    bool closeWhenSent_ = false;    // a rule closes the connection after the outbox
    bool resetWhenSent_ = false;    // a rule resets the connection after the outbox
    bool resetting_ = false;        // the socket closes with a reset: no shutdown before
    bool holding_ = false;          // the simulator's replies go to held_ (a delayed reply)
    std::string held_;
    std::vector<Unasked> unasked_;
    uint64_t scheduled_ = 0;  // lines added to unasked_ after the start
    uint64_t linesFed_ = 0;   // receiver only
    std::atomic<bool> finished_{false};

    std::thread receiver_;
    std::thread drainer_;
    std::thread sender_;
};

}  // namespace tarno_sim

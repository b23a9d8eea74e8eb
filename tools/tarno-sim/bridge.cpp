#include "bridge.h"

#include <algorithm>
#include <chrono>

#include "simulator/simulator.h"

namespace tarno_sim {

namespace {

// The simulator ignores longer lines; so does the receiver.
constexpr size_t kLongestLine = 1024;
constexpr std::chrono::seconds kLongestAnswer{30};
// The longest a receiver waits in one piece, so that it sees a stop even
// where shutting the socket down does not wake a wait.
constexpr std::chrono::milliseconds kLongestWait{500};
// The most unasked lines waiting for their time on one connection.
constexpr size_t kMostScheduled = 4096;

using Clock = std::chrono::steady_clock;

}  // namespace

Bridge::Bridge(net::Socket socket, std::function<void()> onFinished, const BridgeSettings& settings)
    : socket_(socket), onFinished_(std::move(onFinished)), settings_(settings) {}

Bridge::~Bridge() {
    requestStop();
    // Each thread is woken by the stop; a receiver handing a line over waits
    // at most for that line's answer.
    if (receiver_.joinable()) receiver_.join();
    if (drainer_.joinable()) drainer_.join();
    if (sender_.joinable()) sender_.join();
    instrument_.reset();
    net::closeSocket(socket_);
}

void Bridge::start() {
    try {
        instrument_ = std::make_unique<tarno::simulator>();
        if (settings_.scenario) {
            play_ = std::make_unique<ScenarioPlay>(*settings_.scenario);
            const Clock::time_point now = Clock::now();
            for (const Rule* rule : play_->periodic())
                unasked_.push_back({now + rule->period, rule->text + "\r\n", rule->period, rule->uses});
        }
        drainer_ = std::thread([this] { drainLoop(); });
        sender_ = std::thread([this] { sendLoop(); });
        receiver_ = std::thread([this] { receiveLoop(); });
    } catch (...) {
        requestStop();
        throw;
    }
}

void Bridge::requestStop() {
    bool resetting;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        resetting = resetting_;
    }
    changed_.notify_all();
    // A shutdown would send the end of the stream before the reset. Only the
    // sender sets resetting_, once no thread waits on the socket.
    if (!resetting) net::shutdownBoth(socket_);
    if (instrument_) instrument_->release_readers();
}

void Bridge::finish() {
    if (!finished_.exchange(true)) onFinished_();
}

void Bridge::takeReplies() {
    char buffer[4096];
    size_t taken = 0;
    for (int32_t count; (count = instrument_->read(buffer, sizeof buffer)) > 0;) {
        (holding_ ? held_ : outbox_).append(buffer, static_cast<size_t>(count));
        taken += static_cast<size_t>(count);
    }
    if (holding_) return;
    unsent_ += taken;
    if (taken > 0) changed_.notify_all();
}

void Bridge::post(const std::string& lines) {
    outbox_ += lines;
    unsent_ += lines.size();
    if (!lines.empty()) changed_.notify_all();
}

void Bridge::postDueLines(Clock::time_point now) {
    for (auto it = unasked_.begin(); it != unasked_.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        post(it->text);
        if (it->period.count() > 0 && it->left != 1) {
            if (it->left > 1) --it->left;
            // The next time counts from the due one, not from this late one.
            it->due = std::max(it->due + it->period, now);
            ++it;
        } else {
            it = unasked_.erase(it);
        }
    }
}

bool Bridge::pause(std::chrono::milliseconds delay) {
    std::unique_lock<std::mutex> lock(mutex_);
    return !changed_.wait_for(lock, delay, [this] { return stopping_; });
}

// line ends with its only CR LF, so the simulator counts it as one line
// answered, whether it replies, ignores it, or drops it as too long.
Bridge::Step Bridge::feed(const std::string& line) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return stopping_ || unsent_ <= kOutboxLimit; });
        if (stopping_) return Step::Stop;
    }
    ScenarioPlay::Decision decision;
    if (play_) decision = play_->decide(line.substr(0, line.size() - 2));
    const Rule* rule = decision.answer;
    if (!rule || rule->answer == Rule::Answer::Instrument) {
        if (rule) {
            std::lock_guard<std::mutex> lock(mutex_);
            holding_ = true;
        }
        instrument_->write(line.data(), static_cast<int32_t>(line.size()));
        // No line keeps the simulator for long; one that is not answered in
        // time ends the connection.
        if (!instrument_->wait_for_answered_lines(++linesFed_, kLongestAnswer)) return Step::Stop;
    }
    if (rule && rule->delay.count() > 0 && !pause(rule->delay)) return Step::Stop;

    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return Step::Stop;
    takeReplies();
    if (holding_) {
        holding_ = false;
        post(held_);
        held_.clear();
    }
    if (rule && rule->answer == Rule::Answer::Text) post(rule->text + "\r\n");
    for (const Rule* send : decision.sends) {
        if (send->delay.count() > 0) {
            // A client that keeps asking cannot make the schedule grow
            // without bound: past the limit its lines are dropped.
            if (unasked_.size() >= kMostScheduled) continue;
            unasked_.push_back({Clock::now() + send->delay, send->text + "\r\n"});
            ++scheduled_;
            changed_.notify_all();
        } else {
            post(send->text + "\r\n");
        }
    }
    if (!rule || rule->end == Rule::End::Stay) return Step::Next;
    (rule->end == Rule::End::Close ? closeWhenSent_ : resetWhenSent_) = true;
    changed_.notify_all();
    return Step::Ending;
}

bool Bridge::waitForBytes(Clock::time_point deadline) {
    while (true) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return false;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        const net::Readiness ready =
            net::waitReadable(socket_, std::min(left + std::chrono::milliseconds(1), kLongestWait));
        if (ready == net::Readiness::Readable) return true;
        if (ready == net::Readiness::Failed) return false;
    }
}

void Bridge::receiveLoop() {
    std::string pending;
    bool discarding = false;
    char buffer[4096];
    // The client's last sign of life: bytes received, or its replies handed
    // over; and when the first byte of the incomplete line came.
    Clock::time_point heard = Clock::now();
    Clock::time_point lineStarted{};
    bool lineOpen = false;
    while (true) {
        Clock::time_point deadline = Clock::time_point::max();
        if (settings_.idleTimeout.count() > 0) deadline = heard + settings_.idleTimeout;
        if (lineOpen && settings_.lineTimeout.count() > 0)
            deadline = std::min(deadline, lineStarted + settings_.lineTimeout);
        if (deadline != Clock::time_point::max() && !waitForBytes(deadline)) break;
        const long count = net::receive(socket_, buffer, sizeof buffer);
        if (count == 0) {
            // Half-closed: every line has been answered.
            {
                std::lock_guard<std::mutex> lock(mutex_);
                repliesComplete_ = true;
            }
            changed_.notify_all();
            return;
        }
        if (count < 0) break;  // reset: nothing more to answer
        const Clock::time_point received = Clock::now();
        heard = received;
        pending.append(buffer, static_cast<size_t>(count));
        size_t start = 0;
        Step step = Step::Next;
        bool lineEnded = false;
        for (size_t end; step == Step::Next && (end = pending.find("\r\n", start)) != std::string::npos;
             start = end + 2) {
            lineEnded = true;
            if (discarding)
                discarding = false;
            else
                step = feed(pending.substr(start, end + 2 - start));
        }
        if (step == Step::Ending) return;  // the sender ends the connection
        if (step == Step::Stop) break;
        if (lineEnded) heard = Clock::now();
        pending.erase(0, start);
        if (pending.size() > kLongestLine) {
            // Keep the last byte: it may be the CR of the line end.
            discarding = true;
            pending.erase(0, pending.size() - 1);
        }
        const bool open = !pending.empty() || discarding;
        if (open && (!lineOpen || lineEnded)) lineStarted = received;
        lineOpen = open;
    }
    finish();
}

// Replies go out as soon as they are pushed, even while their line is still
// being answered (the pause after a data fetch).
void Bridge::drainLoop() {
    while (true) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
        }
        if (!instrument_->wait_for_output(std::chrono::hours(1))) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        takeReplies();
    }
}

void Bridge::sendLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        // Woken too by a newly scheduled line, which may be due sooner.
        const uint64_t scheduled = scheduled_;
        const auto ready = [this, scheduled] {
            return stopping_ || !outbox_.empty() || repliesComplete_ || closeWhenSent_ || resetWhenSent_ ||
                   scheduled_ != scheduled;
        };
        if (unasked_.empty()) {
            changed_.wait(lock, ready);
        } else {
            Clock::time_point next = Clock::time_point::max();
            for (const Unasked& line : unasked_) next = std::min(next, line.due);
            changed_.wait_until(lock, next, ready);
        }
        if (stopping_) return;
        const bool ending = repliesComplete_ || closeWhenSent_ || resetWhenSent_;
        if (!ending) postDueLines(Clock::now());
        if (outbox_.empty()) {
            if (!ending) continue;
            // Everything the client asked for before its half-close (or
            // before the rule that ends the connection) is sent.
            if (resetWhenSent_) {
                resetting_ = true;
                lock.unlock();
                net::resetOnClose(socket_);
            } else {
                lock.unlock();
                net::shutdownSending(socket_);
            }
            finish();
            return;
        }
        std::string sending;
        sending.swap(outbox_);
        lock.unlock();
        const bool sent = net::sendAll(socket_, sending.data(), sending.size());
        lock.lock();
        unsent_ -= sending.size();
        changed_.notify_all();
        if (!sent) {
            lock.unlock();
            finish();
            return;
        }
    }
}

}  // namespace tarno_sim

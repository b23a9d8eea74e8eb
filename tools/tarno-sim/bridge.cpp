#include "bridge.h"

#include <chrono>

#include "simulator/simulator.h"

namespace tarno_sim {

namespace {

// The simulator ignores longer lines; so does the receiver.
constexpr size_t kLongestLine = 1024;
constexpr std::chrono::seconds kLongestAnswer{30};

}  // namespace

Bridge::Bridge(net::Socket socket, std::function<void()> onFinished)
    : socket_(socket), onFinished_(std::move(onFinished)) {}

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
        drainer_ = std::thread([this] { drainLoop(); });
        sender_ = std::thread([this] { sendLoop(); });
        receiver_ = std::thread([this] { receiveLoop(); });
    } catch (...) {
        requestStop();
        throw;
    }
}

void Bridge::requestStop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    net::shutdownBoth(socket_);
    if (instrument_) instrument_->release_readers();
}

void Bridge::finish() {
    if (!finished_.exchange(true)) onFinished_();
}

void Bridge::takeReplies() {
    char buffer[4096];
    size_t taken = 0;
    for (int32_t count; (count = instrument_->read(buffer, sizeof buffer)) > 0;) {
        outbox_.append(buffer, static_cast<size_t>(count));
        taken += static_cast<size_t>(count);
    }
    unsent_ += taken;
    if (taken > 0) changed_.notify_all();
}

// line ends with its only CR LF, so the simulator counts it as one line
// answered, whether it replies, ignores it, or drops it as too long.
bool Bridge::feed(const std::string& line) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return stopping_ || unsent_ <= kOutboxLimit; });
        if (stopping_) return false;
    }
    instrument_->write(line.data(), static_cast<int32_t>(line.size()));
    // No line keeps the simulator for long; one that is not answered in time
    // ends the connection.
    const bool answered = instrument_->wait_for_answered_lines(++linesFed_, kLongestAnswer);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!answered || stopping_) return false;
    takeReplies();
    return true;
}

void Bridge::receiveLoop() {
    std::string pending;
    bool discarding = false;
    char buffer[4096];
    bool feeding = true;
    while (feeding) {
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
        pending.append(buffer, static_cast<size_t>(count));
        size_t start = 0;
        for (size_t end; feeding && (end = pending.find("\r\n", start)) != std::string::npos;
             start = end + 2) {
            if (discarding)
                discarding = false;
            else
                feeding = feed(pending.substr(start, end + 2 - start));
        }
        pending.erase(0, start);
        if (pending.size() > kLongestLine) {
            // Keep the last byte: it may be the CR of the line end.
            discarding = true;
            pending.erase(0, pending.size() - 1);
        }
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
        changed_.wait(lock, [this] { return stopping_ || !outbox_.empty() || repliesComplete_; });
        if (stopping_) return;
        if (outbox_.empty()) {
            // Everything the client asked for before its half-close is sent.
            lock.unlock();
            net::shutdownSending(socket_);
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

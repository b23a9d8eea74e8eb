#include "bridge.h"

#include <chrono>
#include <cstring>
#include <string_view>

#include "simulator/simulator.h"

namespace tarno_sim {

namespace {

// Sent after each of the client's lines: the replies before its answer
// belong to that line. Its reply, the identity, is one that no other command
// gives.
constexpr const char* kMarker = "SYSTEM:Info?";
constexpr const char* kIdentityReplyStart = "serial_number=";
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

bool Bridge::feed(const std::string& line) {
    // The simulator reads a line up to its first zero byte.
    const bool identityQuery = std::string_view(line.c_str()) == kMarker + std::string("\r\n") ||
                               std::string_view(line.c_str()) == kMarker;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return stopping_ || unsent_ <= kOutboxLimit; });
    if (stopping_) return false;
    identityRepliesDue_ = identityQuery ? 2 : 1;
    lock.unlock();
    const std::string lines = line + kMarker + "\r\n";
    instrument_->write(lines.data(), static_cast<int32_t>(lines.size()));
    lock.lock();
    // No line keeps the simulator for long; one that never comes back (an
    // answer lost for want of memory) ends the connection.
    const bool answered =
        changed_.wait_for(lock, kLongestAnswer, [this] { return stopping_ || identityRepliesDue_ == 0; });
    return answered && !stopping_;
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

void Bridge::drainLoop() {
    std::string partial;
    char buffer[4096];
    while (true) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
        }
        if (!instrument_->wait_for_output(std::chrono::hours(1))) continue;
        for (int32_t count; (count = instrument_->read(buffer, sizeof buffer)) > 0;) {
            partial.append(buffer, static_cast<size_t>(count));
        }
        std::string complete;
        bool markerAnswered = false;
        size_t start = 0;
        for (size_t end; (end = partial.find("\r\n", start)) != std::string::npos; start = end + 2) {
            if (partial.compare(start, std::strlen(kIdentityReplyStart), kIdentityReplyStart) == 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                if (identityRepliesDue_ > 0 && --identityRepliesDue_ == 0) {
                    markerAnswered = true;
                    continue;
                }
            }
            complete.append(partial, start, end + 2 - start);
        }
        partial.erase(0, start);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            outbox_ += complete;
            unsent_ += complete.size();
        }
        if (!complete.empty() || markerAnswered) changed_.notify_all();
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

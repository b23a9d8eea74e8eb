/*
 * Stands in for a real connection by keeping both directions in memory. Writes are recorded and
 * cut into lines, whose scripted replies join the same chunk queue that feed fills; reads empty
 * that queue. One mutex guards all of this state, and one condition variable wakes both blocked
 * reads and tests waiting for lines.
 */
#include "support/scripted_transport.h"

#include <algorithm>
#include <cstring>

namespace tarno::test {

ScriptedTransport::ScriptedTransport(Responder responder) : responder_(std::move(responder)) {}

ScriptedTransport::ScriptedTransport(Responder responder, bool writesAtOnce)
    : writesAtOnce_(writesAtOnce), responder_(std::move(responder)) {}

ScriptedTransport::~ScriptedTransport() {
    shutDown();
}

int32_t ScriptedTransport::write(const char* data, int32_t length, Clock::time_point) {
    std::vector<std::string> replies;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A failed write leaves no trace: neither its bytes nor its lines are recorded.
        if (writeFailure_ != 0) return writeFailure_;
        writes_.emplace_back(data, static_cast<size_t>(length));
        partialLine_.append(data, static_cast<size_t>(length));
        size_t end;
        // Lines may span writes: "AB\r" followed by "\n" completes "AB" on the second call.
        while ((end = partialLine_.find("\r\n")) != std::string::npos) {
            std::string line = partialLine_.substr(0, end);
            partialLine_.erase(0, end + 2);
            lines_.push_back(line);
            // The responder runs with mutex_ held, so it must return its chunks; calling feed or
            // lines from it would deadlock.
            if (responder_) {
                for (std::string& chunk : responder_(line)) chunks_.push_back(std::move(chunk));
            }
        }
    }
    changed_.notify_all();
    return length;
}

int32_t ScriptedTransport::read(char* buffer, int32_t capacity, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, wait,
                           [this] { return closed_ || !chunks_.empty() || !readFailures_.empty(); })) {
        return 0;
    }
    if (!chunks_.empty()) {
        std::string& chunk = chunks_.front();
        // A chunk larger than the buffer takes several reads: 10 bytes at capacity 4 come as 4, 4
        // and 2. An empty chunk reads as 0, just like a timeout.
        const size_t count = std::min(chunk.size(), static_cast<size_t>(capacity));
        std::memcpy(buffer, chunk.data(), count);
        chunk.erase(0, count);
        if (chunk.empty()) chunks_.pop_front();
        return static_cast<int32_t>(count);
    }
    // Failures wait until no chunk is queued, and closing shows only after both queues are empty.
    if (!readFailures_.empty()) {
        const int32_t code = readFailures_.front();
        readFailures_.pop_front();
        return code;
    }
    return -1;  // closed
}

void ScriptedTransport::close() {
    ICommunicator::close();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

void ScriptedTransport::feed(std::string chunk) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        chunks_.push_back(std::move(chunk));
    }
    changed_.notify_all();
}

void ScriptedTransport::failRead(int32_t code) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        readFailures_.push_back(code);
    }
    changed_.notify_all();
}

void ScriptedTransport::failWrites(int32_t code) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Zero means no failure, so failWrites(0) lets writes through again.
    writeFailure_ = code;
}

std::vector<std::string> ScriptedTransport::writes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}

std::vector<std::string> ScriptedTransport::lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

bool ScriptedTransport::waitForLines(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return lines_.size() >= count; });
}

}  // namespace tarno::test

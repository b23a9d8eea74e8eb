#include "core/communicator.h"

#include <cstring>
#include <vector>

namespace tarno {

namespace {

bool isCommunicationError(const std::string& text) {
    return text.size() >= kCommunicationError.size() &&
           text.compare(0, kCommunicationError.size(), kCommunicationError) == 0;
}

}  // namespace

// The thread starts in the body, once every member it uses is constructed.
ICommunicator::ICommunicator() { commandThread_ = std::thread([this] { commandLoop(); }); }

ICommunicator::~ICommunicator() { shutDown(); }

void ICommunicator::shutDown() {
    close();
    if (commandThread_.joinable()) commandThread_.join();
    if (readerThread_.joinable()) readerThread_.join();
}

void ICommunicator::startReader() {
    if (!readerThread_.joinable()) readerThread_ = std::thread([this] { readLoop(); });
}

bool ICommunicator::enqueue(ICommand* command) {
    std::lock_guard<std::mutex> lock(queueLock_);
    if (closed_.load()) return false;
    commandQueue_.push_back(command);
    commandSignal_.notify();
    return true;
}

void ICommunicator::close() {
    std::deque<ICommand*> dropped;
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        if (closed_.load()) return;
        closed_.store(true);
        dropped.swap(commandQueue_);
    }
    // Commands that were never written end as transport failures, so that no
    // caller is left waiting.
    for (ICommand* command : dropped) command->failTransport(std::string(kHandleClosedText));
    commandSignal_.resetAndNotify();
}

void ICommunicator::commandLoop() {
    while (!closed_.load()) {
        commandSignal_.wait();
        ICommand* command = nullptr;
        {
            std::lock_guard<std::mutex> lock(queueLock_);
            if (commandQueue_.empty()) continue;
            command = commandQueue_.front();
            commandQueue_.pop_front();
        }
        process(command);
    }
}

void ICommunicator::process(ICommand* command) noexcept {
    // Everything that can throw (out of memory) runs before the command is
    // finished, so a failure still finishes it exactly once.
    try {
        exchange(command);
    } catch (...) {
        command->failTransport(std::string());
    }
}

void ICommunicator::exchange(ICommand* command) {
    // The text and the line end go out as two writes.
    auto written = [&](const char* data, size_t length) {
        const int32_t result = write(data, static_cast<int32_t>(length));
        if (result < 0) command->failTransport(std::to_string(result));
        return result >= 0;
    };
    if (!written(command->text.data(), command->text.size()) || !written("\r\n", 2)) return;

    using Clock = std::chrono::steady_clock;
    // Times out once more than replyTimeout_ whole milliseconds have passed.
    const Clock::time_point deadline = Clock::now() + replyTimeout_ + std::chrono::milliseconds(1);
    std::string reply;
    while (true) {
        if (popReply(reply)) {
            command->onReply(reply);
            return;
        }
        std::unique_lock<std::mutex> lock(queueLock_);
        // popReply took any transport-error text into reply; the next reply
        // (or the deadline) ends the wait.
        if (replyQueue_.empty()) {
            const Clock::time_point now = Clock::now();
            if (now >= deadline) break;
            replyQueued_.wait_until(lock, std::min(deadline, now + kReplyPollInterval),
                                    [this] { return !replyQueue_.empty(); });
            if (replyQueue_.empty() && Clock::now() >= deadline) break;
        }
    }
    command->failTransport(std::move(reply));
}

bool ICommunicator::popReply(std::string& reply) {
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        if (replyQueue_.empty()) return false;
        reply = std::move(replyQueue_.front());
        replyQueue_.pop_front();
    }
    return !isCommunicationError(reply);
}

void ICommunicator::queueReply(std::string reply) {
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        replyQueue_.push_back(std::move(reply));
    }
    replyQueued_.notify_one();
}

void ICommunicator::readLoop() noexcept {
    try {
        assembleReplies();
    } catch (...) {
        // Out of memory: the reader ends as on a transport failure.
        try {
            queueReply(std::string(kCommunicationError) + std::to_string(kOutOfMemoryCode));
        } catch (...) {
        }
    }
}

void ICommunicator::assembleReplies() {
    std::string line;
    char block[kReadBlockSize];
    while (!closed_.load()) {
        std::memset(block, 0, sizeof block);
        const int32_t count = read(block, kReadBlockSize);
        if (count == 0) continue;
        if (count < 0) {
            queueReply(std::string(kCommunicationError) + std::to_string(count));
            return;
        }
        line.append(block, static_cast<size_t>(count));
        const size_t size = line.size();
        if (size >= 2 && line[size - 2] == '\r' && line[size - 1] == '\n') {
            line.resize(size - 2);
            queueReply(std::move(line));
            line.clear();
        } else if (size > kMaxLineBytes) {
            line.clear();
            line.shrink_to_fit();
        }
    }
}

}  // namespace tarno

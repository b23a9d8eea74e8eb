#include "core/communicator.h"

#include <cstring>
#include <vector>

#include "core/spin_wait.h"

namespace tarno {

namespace {

bool isCommunicationError(const std::string& text) {
    return text.size() >= kCommunicationError.size() &&
           text.compare(0, kCommunicationError.size(), kCommunicationError) == 0;
}

}  // namespace

// The thread starts in the body, once every member it uses is constructed.
ICommunicator::ICommunicator() {
    commandThread_ = std::thread([this] { commandLoop(); });
}

ICommunicator::~ICommunicator() {
    shutDown();
}

void ICommunicator::shutDown() {
    close();
    if (commandThread_.joinable()) commandThread_.join();
    if (readerThread_.joinable()) readerThread_.join();
}

void ICommunicator::startReader() {
    if (!readerThread_.joinable()) readerThread_ = std::thread([this] { readLoop(); });
}

bool ICommunicator::enqueue(ICommand* command) {
    bool takenAtOnce = false;
    return enqueue(command, takenAtOnce);
}

bool ICommunicator::enqueue(ICommand* command, bool& takenAtOnce) {
    const auto lock = lockBriefly(queueLock_);
    if (closed_.load()) return false;
    takenAtOnce = commandQueue_.empty() && !working_.load();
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
        // Right after a command another often follows: watch for it briefly.
        commandSignal_.wait(kHotWaitSpin);
        ICommand* command = nullptr;
        {
            const auto lock = lockBriefly(queueLock_);
            if (commandQueue_.empty()) continue;
            command = commandQueue_.front();
            commandQueue_.pop_front();
            working_.store(true);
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
        working_.store(false);
        command->failTransport(std::string());
    }
}

void ICommunicator::exchange(ICommand* command) {
    // Once the outcome is in hand, a new caller need not wait behind this one.
    auto fail = [&](std::string text) {
        working_.store(false);
        command->failTransport(std::move(text));
    };
    auto written = [&](const char* data, size_t length) {
        const int32_t result = write(data, static_cast<int32_t>(length));
        if (result < 0) fail(std::to_string(result));
        return result >= 0;
    };
    // The text and the line end go out as two writes.
    if (!written(command->text.data(), command->text.size()) || !written("\r\n", 2)) return;
    // The caller may have gone to sleep behind other commands: wake it now,
    // while the reply is on its way, to watch for its outcome, rather than
    // after the reply, when waking it would hold up the next command.
    command->done.nudge();

    using Clock = std::chrono::steady_clock;
    // Times out once more than replyTimeout_ whole milliseconds have passed.
    const Clock::time_point deadline = Clock::now() + replyTimeout_ + std::chrono::milliseconds(1);
    std::string reply;
    bool spun = false;
    while (true) {
        if (popReply(reply)) {
            working_.store(false);
            command->onReply(reply);
            return;
        }
        // A prompt instrument answers within microseconds: watch for the reply
        // once, briefly, before sleeping on it.
        if (!spun) {
            spun = true;
            if (spinUntil([this] { return queuedReplies_.load(std::memory_order_acquire) > 0; },
                          kHotWaitSpin)) {
                continue;
            }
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
    fail(std::move(reply));
}

bool ICommunicator::popReply(std::string& reply) {
    {
        const auto lock = lockBriefly(queueLock_);
        if (replyQueue_.empty()) return false;
        reply = std::move(replyQueue_.front());
        replyQueue_.pop_front();
        queuedReplies_.fetch_sub(1);
    }
    return !isCommunicationError(reply);
}

void ICommunicator::queueReply(std::string reply) {
    {
        const auto lock = lockBriefly(queueLock_);
        replyQueue_.push_back(std::move(reply));
    }
    // Counted once the lock is free again, so that a spinning command thread
    // that sees the count takes the lock without sleeping on it.
    queuedReplies_.fetch_add(1, std::memory_order_release);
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

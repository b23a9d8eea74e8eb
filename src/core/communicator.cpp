#include "core/communicator.h"

#include <algorithm>

namespace tarno {

namespace {

bool isCommunicationError(const std::string& text) {
    return text.size() >= kCommunicationError.size() &&
           text.compare(0, kCommunicationError.size(), kCommunicationError) == 0;
}

std::string transportErrorText(int32_t code) {
    return std::string(kCommunicationError) + std::to_string(code);
}

}  // namespace

// How a caller got its turn: whether the caller before wrote its command
// (and when its reply is due then).
struct ICommunicator::Handover {
    enum class Sent { No, Yes, Failed };
    Sent sent = Sent::No;
    Clock::time_point replyDeadline;
};

// A caller in line, on its own stack, linked to the one after it, so that
// joining the line allocates nothing. Its turn is granted, or it is released
// by close, under lock_; it is notified under lock_ too, so that it cannot
// leave (and end this object) before the notify is done.
struct ICommunicator::Waiter {
    Waiter(ICommand* waiting, uint64_t turnAtJoining) : command(waiting), joinedAt(turnAtJoining) {}
    ICommand* const command;
    const uint64_t joinedAt;  // turns_ when it joined the line
    Waiter* next = nullptr;
    std::condition_variable turn;
    bool granted = false;
    bool released = false;
    Handover handover;
};

ICommunicator::~ICommunicator() {
    shutDown();
}

void ICommunicator::shutDown() {
    close();
    {
        std::unique_lock<std::mutex> lock(lock_);
        ++sleepers_;
        changed_.wait(lock, [this] { return inside_ == 0 && !reading_; });
        --sleepers_;
    }
    idleWatch_.stop();
}

bool ICommunicator::isClosed() const {
    std::lock_guard<std::mutex> lock(lock_);
    return closed_;
}

size_t ICommunicator::queuedReplies() const {
    std::lock_guard<std::mutex> lock(lock_);
    return replies_.size();
}

void ICommunicator::startReader() {
    const intptr_t descriptor = idleDescriptor();
    std::lock_guard<std::mutex> lock(lock_);
    if (descriptor < 0 || idleWatch_.active() || closed_) return;
    if (idleWatch_.start(descriptor, this) && !busy_) {
        armed_ = true;
        idleWatch_.arm();
    }
}

void ICommunicator::close() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (closed_) return;
        closed_ = true;
        for (Waiter* waiter = first_; waiter != nullptr; waiter = waiter->next) {
            waiter->released = true;
            waiter->turn.notify_one();
        }
        first_ = last_ = nullptr;
    }
    changed_.notify_all();
}

bool ICommunicator::enqueue(ICommand* command) {
    std::unique_lock<std::mutex> lock(lock_);
    if (closed_) return false;
    ++inside_;
    Handover handover;
    if (busy_ && !waitForTurn(lock, command, handover)) {
        // Never written: ends as a transport failure, so that no caller is
        // left waiting.
        leave(lock);
        command->failTransport(std::string(kHandleClosedText));
        return true;
    }
    busy_ = true;
    ++turns_;
    if (armed_) {
        armed_ = false;
        idleWatch_.disarm();
    }
    lock.unlock();
    try {
        exchange(command, handover);
    } catch (...) {
        // Out of memory before the command was finished.
        command->failTransport(std::string());
    }
    lock.lock();
    passTurn(lock);
    leave(lock);
    return true;
}

bool ICommunicator::waitForTurn(std::unique_lock<std::mutex>& lock, ICommand* command, Handover& handover) {
    Waiter waiter(command, turns_);
    (last_ == nullptr ? first_ : last_->next) = &waiter;
    last_ = &waiter;
    waiter.turn.wait(lock, [&waiter] { return waiter.granted || waiter.released; });
    handover = waiter.handover;
    return waiter.granted;
}

void ICommunicator::passTurn(std::unique_lock<std::mutex>& lock) {
    if (first_ != nullptr) {
        // Out of the line, next is touched by this thread alone until granted.
        Waiter* next = first_;
        first_ = next->next;
        if (first_ == nullptr) last_ = nullptr;
        lock.unlock();
        try {
            if (writableAtOnce(next->command->text.size() + 2)) {
                const bool written = writeLine(next->command, writeDeadline());
                next->handover.sent = written ? Handover::Sent::Yes : Handover::Sent::Failed;
                next->handover.replyDeadline = replyDeadline();
            }
        } catch (...) {
            // Out of memory, perhaps with part of the line written.
            next->handover.sent = Handover::Sent::Failed;
            next->command->failTransport(std::string());
        }
        lock.lock();
        next->granted = true;
        next->turn.notify_one();
        return;
    }
    busy_ = false;
    if (idleWatch_.active() && !armed_ && !readerEnded_ && !closed_) {
        armed_ = true;
        idleWatch_.arm();
    }
}

void ICommunicator::wakeLongWaiter() {
    // Runs once per turn, and the first in line has the next turn: each
    // caller is seen here once at most. Its predicate is still false, so it
    // sleeps again, until its turn.
    if (first_ != nullptr && turns_ - first_->joinedAt >= kEarlyWakeAfterTurns) first_->turn.notify_one();
}

void ICommunicator::leave(std::unique_lock<std::mutex>& lock) {
    --inside_;
    if (inside_ == 0 && closed_) changed_.notify_all();
    lock.unlock();
}

// The write may take no longer than a reply may.
Clock::time_point ICommunicator::writeDeadline() const {
    return Clock::now() + replyTimeout_ + std::chrono::milliseconds(1);
}

// Times out once more than replyTimeout_ whole milliseconds have passed.
Clock::time_point ICommunicator::replyDeadline() const {
    return Clock::now() + replyTimeout_ + std::chrono::milliseconds(1);
}

void ICommunicator::exchange(ICommand* command, const Handover& handover) {
    switch (handover.sent) {
        case Handover::Sent::Failed:
            return;  // finished by the writer
        case Handover::Sent::Yes:
            return awaitReply(command, handover.replyDeadline);
        case Handover::Sent::No:
            if (writeLine(command, writeDeadline())) awaitReply(command, replyDeadline());
            return;
    }
}

bool ICommunicator::writeLine(ICommand* command, Clock::time_point deadline) {
    // The text and the line end go out as two writes.
    const std::string_view parts[] = {command->text, "\r\n"};
    for (const std::string_view part : parts) {
        const int32_t result = write(part.data(), static_cast<int32_t>(part.size()), deadline);
        if (result < 0) {
            command->failTransport(std::to_string(result));
            return false;
        }
    }
    return true;
}

void ICommunicator::awaitReply(ICommand* command, Clock::time_point deadline) {
    // The last transport-error text passed over: the failure text of a
    // command that times out.
    std::string transportText;
    std::unique_lock<std::mutex> lock(lock_);
    wakeLongWaiter();
    ReplyEntry entry;
    while (true) {
        if (replies_.pop(entry)) {
            if (endWith(command, entry, transportText, lock)) return;
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) break;
        if (!reading_ && !readerEnded_ && !closed_) {
            // The queue is empty and stays so while this read runs: a line it
            // completes is this command's to take.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
            if (readOnce(lock, std::min(left, kReplyPollInterval), &entry) > 0 &&
                entry.kind != ReplyEntry::Kind::None && endWith(command, entry, transportText, lock)) {
                return;
            }
        } else {
            ++sleepers_;
            changed_.wait_until(lock, deadline);
            --sleepers_;
        }
    }
    lock.unlock();
    command->failTransport(std::move(transportText));
}

bool ICommunicator::endWith(ICommand* command, ReplyEntry& entry, std::string& transportText,
                            std::unique_lock<std::mutex>& lock) {
    if (entry.kind == ReplyEntry::Kind::TooLong) {
        lock.unlock();
        command->refuseWith(std::string(command->refusalWord()) + std::string(kReplyTooLongSuffix));
        return true;
    }
    if (entry.kind == ReplyEntry::Kind::TransportError || isCommunicationError(entry.text)) {
        transportText = std::move(entry.text);
        return false;
    }
    lock.unlock();
    command->onReply(entry.text);
    return true;
}

int32_t ICommunicator::readOnce(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds wait,
                                ReplyEntry* completed) {
    if (completed != nullptr) completed->kind = ReplyEntry::Kind::None;
    reading_ = true;
    lock.unlock();
    char block[kReadBlockSize];  // only the count read is used
    const int32_t count = read(block, kReadBlockSize, wait);
    lock.lock();
    reading_ = false;
    try {
        if (count < 0) {
            readerEnded_ = true;
            replies_.push({ReplyEntry::Kind::TransportError, transportErrorText(count)});
        } else if (count > 0) {
            ReplyEntry line;
            ReplyEntry& target = completed != nullptr ? *completed : line;
            if (framer_.add(block, static_cast<size_t>(std::min(count, kReadBlockSize)), target) &&
                completed == nullptr) {
                replies_.push(std::move(line));
            }
        }
    } catch (...) {
        // Out of memory: reading ends as on a transport failure.
        readerEnded_ = true;
        if (completed != nullptr) completed->kind = ReplyEntry::Kind::None;
        try {
            replies_.push({ReplyEntry::Kind::TransportError, transportErrorText(kOutOfMemoryCode)});
        } catch (...) {
        }
    }
    if (sleepers_ > 0) changed_.notify_all();
    return count;
}

void ICommunicator::collectAvailable() {
    std::unique_lock<std::mutex> lock(lock_);
    while (!busy_ && !reading_ && !readerEnded_ && !closed_) {
        if (readOnce(lock, std::chrono::milliseconds(0)) <= 0) return;
    }
}

void ICommunicator::onIdleInput() noexcept {
    std::unique_lock<std::mutex> lock(lock_);
    armed_ = false;
    // A caller with the turn reads for itself.
    if (busy_ || reading_ || readerEnded_ || closed_) return;
    readOnce(lock, std::chrono::milliseconds(0));
    if (!busy_ && !readerEnded_ && !closed_) {
        armed_ = true;
        idleWatch_.arm();
    }
}

}  // namespace tarno

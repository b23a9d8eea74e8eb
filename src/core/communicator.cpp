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

// How a caller got its turn: whether the caller before wrote its command.
struct ICommunicator::Handover {
    enum class Sent { No, Yes, Failed };
    Sent sent = Sent::No;
};

// A caller in line, on its own stack, linked to the one after it, so that
// joining the line allocates nothing. Its turn is granted, or it is released
// by close or cancel, under lock_; it is notified under lock_ too, so that it
// cannot leave (and end this object) before the notify is done.
struct ICommunicator::Waiter {
    Waiter(ICommand* waiting, uint64_t turnAtJoining, Clock::time_point callDeadline, uint64_t callEpoch)
        : command(waiting), joinedAt(turnAtJoining), deadline(callDeadline), epoch(callEpoch) {}
    ICommand* const command;
    const uint64_t joinedAt;  // turns_ when it joined the line
    const Clock::time_point deadline;
    const uint64_t epoch;  // cancels_ when the call was made
    Waiter* next = nullptr;
    std::condition_variable turn;
    bool taken = false;  // out of the line: the turn is on its way
    bool granted = false;
    bool released = false;
    bool cancelled = false;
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
    stopIdleWatch();
}

bool ICommunicator::isClosed() const {
    std::lock_guard<std::mutex> lock(lock_);
    return closed_;
}

void ICommunicator::setReplyTimeout(std::chrono::milliseconds timeout) {
    replyTimeoutMs_.store(timeout.count());
}

void ICommunicator::limitCalls(std::chrono::milliseconds limit) {
    callLimitMs_.store(limit.count());
}

void ICommunicator::continueDiscardedLine(char lastByte) {
    std::lock_guard<std::mutex> lock(lock_);
    // The framer then holds an unfinished line, which the first command
    // drops (dropPartial_) and which between calls is dropped as any line.
    framer_.startDiscardedLine(lastByte == '\r');
}

std::chrono::milliseconds ICommunicator::callTimeout() const {
    const int64_t reply = replyTimeoutMs_.load();
    const int64_t limit = callLimitMs_.load();
    return std::chrono::milliseconds(limit > 0 ? std::min(reply, limit) : reply);
}

void ICommunicator::startReader() {
    std::lock_guard<std::mutex> lock(lock_);
    if (watching_ || closed_) return;
    watching_ = startIdleWatch(*this);
    if (watching_ && !busy_) {
        armed_ = true;
        armIdleWatch();
    }
}

void ICommunicator::close() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (closed_) return;
        closed_ = true;
        abandonWrite_.store(true);
        for (Waiter* waiter = first_; waiter != nullptr; waiter = waiter->next) {
            waiter->released = true;
            waiter->turn.notify_one();
        }
        first_ = last_ = nullptr;
    }
    changed_.notify_all();
}

void ICommunicator::cancel() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        ++cancels_;
        if (busy_) abandonWrite_.store(true);
        for (Waiter* waiter = first_; waiter != nullptr; waiter = waiter->next) {
            waiter->cancelled = true;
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
    // The deadline (+1 ms: the time-out passes once more than its whole
    // milliseconds have gone) covers the wait in line, the write and the reply.
    const Clock::time_point deadline = Clock::now() + callTimeout() + std::chrono::milliseconds(1);
    const uint64_t epoch = cancels_;
    Handover handover;
    if (busy_) {
        Waiter waiter(command, turns_, deadline, epoch);
        const Turn turn = waitForTurn(lock, waiter);
        if (turn != Turn::Granted) {
            leave(lock);
            const std::string_view text = turn == Turn::Closed      ? kHandleClosedText
                                          : turn == Turn::Cancelled ? kCancelledText
                                                                    : kNoTurnText;
            command->failTransport(std::string(text));
            return true;
        }
        handover = waiter.handover;
    }
    busy_ = true;
    ++turns_;
    if (armed_) {
        armed_ = false;
        disarmIdleWatch();
    }
    lock.unlock();
    try {
        exchange(command, handover, deadline, epoch);
    } catch (...) {
        // Out of memory before the command was finished.
        lock.lock();
        endUnanswered();
        lock.unlock();
        command->failTransport(std::string());
    }
    lock.lock();
    passTurn(lock);
    leave(lock);
    return true;
}

ICommunicator::Turn ICommunicator::waitForTurn(std::unique_lock<std::mutex>& lock, Waiter& waiter) {
    (last_ == nullptr ? first_ : last_->next) = &waiter;
    last_ = &waiter;
    while (true) {
        if (waiter.granted) return Turn::Granted;
        if (waiter.released) return Turn::Closed;
        if (waiter.cancelled) return Turn::Cancelled;
        if (waiter.taken) {
            waiter.turn.wait(lock);
            continue;
        }
        if (waiter.turn.wait_until(lock, waiter.deadline) != std::cv_status::timeout) continue;
        if (waiter.granted || waiter.released || waiter.cancelled || waiter.taken) continue;
        // Out of the line: its time-out has passed before its turn came.
        Waiter* before = nullptr;
        for (Waiter* at = first_; at != &waiter; at = at->next) before = at;
        (before == nullptr ? first_ : before->next) = waiter.next;
        if (last_ == &waiter) last_ = before;
        return Turn::TimedOut;
    }
}

void ICommunicator::passTurn(std::unique_lock<std::mutex>& lock) {
    if (first_ != nullptr) {
        // Out of the line, next is touched by this thread alone until granted.
        Waiter* next = first_;
        first_ = next->next;
        if (first_ == nullptr) last_ = nullptr;
        next->taken = true;
        if (!closed_ && !readerEnded_ && next->epoch == cancels_ && Clock::now() < next->deadline) {
            lock.unlock();
            try {
                if (writableAtOnce(next->command->text.size() + 2)) {
                    lock.lock();
                    const bool write = mayWrite(lock, next->command, next->deadline, next->epoch);
                    lock.unlock();
                    if (!write) {
                        next->handover.sent = Handover::Sent::Failed;
                    } else {
                        const bool written = writeLine(next->command, next->deadline, next->epoch);
                        next->handover.sent = written ? Handover::Sent::Yes : Handover::Sent::Failed;
                    }
                }
            } catch (...) {
                // Out of memory, perhaps with part of the line written.
                lock.lock();
                endUnanswered();
                lock.unlock();
                next->handover.sent = Handover::Sent::Failed;
                next->command->failTransport(std::string());
            }
            lock.lock();
        }
        next->granted = true;
        next->turn.notify_one();
        return;
    }
    busy_ = false;
    if (watching_ && !armed_ && !readerEnded_ && !closed_) {
        armed_ = true;
        armIdleWatch();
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

void ICommunicator::exchange(ICommand* command, const Handover& handover, Clock::time_point deadline,
                             uint64_t epoch) {
    switch (handover.sent) {
        case Handover::Sent::Failed:
            return;  // finished by the writer
        case Handover::Sent::Yes:
            return awaitReply(command, deadline, epoch);
        case Handover::Sent::No: {
            std::unique_lock<std::mutex> lock(lock_);
            const bool write = mayWrite(lock, command, deadline, epoch);
            lock.unlock();
            if (write && writeLine(command, deadline, epoch)) awaitReply(command, deadline, epoch);
            return;
        }
    }
}

bool ICommunicator::mayWrite(std::unique_lock<std::mutex>& lock, ICommand* command,
                             Clock::time_point deadline, uint64_t epoch) {
    // Without the idle watcher, what arrived since the last call is still in
    // the transport: read it now, so that it is dropped as it should be.
    if (!watching_) {
        while (!reading_ && !readerEnded_ && !closed_ && readOnce(lock, std::chrono::milliseconds(0)) > 0) {
        }
    }
    std::string failure;
    if (closed_) {
        failure = kClosedInCallText;
    } else if (epoch != cancels_) {
        failure = kCancelledText;
    } else if (readerEnded_) {
        failure = endedText();
    } else if (Clock::now() >= deadline) {
        failure = kNoTurnText;
    } else {
        // Whatever arrives from now on may be this command's reply; the
        // unfinished line cannot be.
        awaiting_ = true;
        current_ = command;
        replied_ = false;
        transportText_.clear();
        dropPartial_ = framer_.holdsPartialLine();
        abandonWrite_.store(false, std::memory_order_relaxed);
        return true;
    }
    command->failTransport(std::move(failure));
    return false;
}

bool ICommunicator::writeLine(ICommand* command, Clock::time_point deadline, uint64_t epoch) {
    // The text and the line end go out as two writes.
    const std::string_view parts[] = {command->text, "\r\n"};
    for (const std::string_view part : parts) {
        const int32_t result = write(part.data(), static_cast<int32_t>(part.size()), deadline);
        if (result < 0) {
            std::unique_lock<std::mutex> lock(lock_);
            // The instrument has no whole line: no reply is owed.
            awaiting_ = false;
            const bool cancelled = epoch != cancels_;
            lock.unlock();
            command->failTransport(cancelled ? std::string(kCancelledText) : std::to_string(result));
            return false;
        }
    }
    return true;
}

void ICommunicator::awaitReply(ICommand* command, Clock::time_point deadline, uint64_t epoch) {
    std::unique_lock<std::mutex> lock(lock_);
    wakeLongWaiter();
    std::string failure;
    while (true) {
        if (replied_) {
            replied_ = false;
            awaiting_ = false;
            ReplyEntry entry = std::move(reply_);
            lock.unlock();
            if (entry.kind == ReplyEntry::Kind::TooLong) {
                command->refuseWith(std::string(command->refusalWord()) + std::string(kReplyTooLongSuffix));
            } else {
                command->onReply(entry.text);
            }
            return;
        }
        if (epoch != cancels_ || closed_) {
            failure = closed_ ? kClosedInCallText : kCancelledText;
            endUnanswered();
            break;
        }
        if (readerEnded_) {
            awaiting_ = false;
            failure = endedText();
            break;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            // Empty, or the transport-error line passed over.
            failure = std::move(transportText_);
            endUnanswered();
            break;
        }
        if (!reading_) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
            readOnce(lock, std::min(left, kReplyPollInterval));
        } else {
            ++sleepers_;
            changed_.wait_until(lock, deadline);
            --sleepers_;
        }
    }
    lock.unlock();
    command->failTransport(std::move(failure));
}

void ICommunicator::endUnanswered() {
    if (awaiting_ && repliesMayComeLate()) owed_ = true;
    awaiting_ = false;
    replied_ = false;
}

std::string ICommunicator::endedText() {
    if (!endReported_) {
        endReported_ = true;
        return endText_;
    }
    std::string text(kConnectionClosedText);
    if (endText_.size() > kCommunicationError.size()) text.append(endText_, kCommunicationError.size());
    return text;
}

int32_t ICommunicator::readOnce(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds wait) {
    reading_ = true;
    lock.unlock();
    char block[kReadBlockSize];  // only the count read is used
    const int32_t count = read(block, kReadBlockSize, wait);
    lock.lock();
    reading_ = false;
    try {
        if (count < 0) {
            readerEnded_ = true;
            endText_ = transportErrorText(count);
        } else if (count > 0) {
            completed_.clear();
            framer_.add(block, static_cast<size_t>(std::min(count, kReadBlockSize)), completed_);
            for (ReplyEntry& entry : completed_) arrived(entry);
            completed_.clear();
        }
    } catch (...) {
        // Out of memory: reading ends as on a transport failure.
        readerEnded_ = true;
        completed_.clear();
        if (!outOfMemoryText_.empty()) {
            endText_ = std::move(outOfMemoryText_);
            outOfMemoryText_.clear();
        }
    }
    if (sleepers_ > 0) changed_.notify_all();
    return count;
}

void ICommunicator::arrived(ReplyEntry& entry) {
    if (dropPartial_) {
        // Begun before the command was written: not its reply.
        dropPartial_ = false;
        owed_ = false;
        return;
    }
    if (entry.kind == ReplyEntry::Kind::Line && isCommunicationError(entry.text)) {
        // Never a reply, wherever it came from.
        if (awaiting_ && !replied_) transportText_ = std::move(entry.text);
        return;
    }
    if (!awaiting_ || replied_) {
        // Unasked, or late: between calls it pays what a command owed.
        if (!awaiting_) owed_ = false;
        return;
    }
    if (owed_) {
        owed_ = false;
        // A line of another command's shape is the late reply of the one
        // before; an error reply or a line too long stays this command's.
        if (entry.kind == ReplyEntry::Kind::Line && !isErrorReply(entry.text) &&
            !current_->wouldAccept(entry.text)) {
            return;
        }
    }
    reply_ = std::move(entry);
    replied_ = true;
}

void ICommunicator::onIdleInput() noexcept {
    std::unique_lock<std::mutex> lock(lock_);
    armed_ = false;
    // A caller with the turn reads for itself.
    if (busy_ || reading_ || readerEnded_ || closed_) return;
    readOnce(lock, std::chrono::milliseconds(0));
    if (!busy_ && !readerEnded_ && !closed_) {
        armed_ = true;
        armIdleWatch();
    }
}

}  // namespace tarno

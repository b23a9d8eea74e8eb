#pragma once

// The engine behind every handle. Calls on one handle form one conversation,
// one command at a time in call order. The caller whose turn it is carries
// its own exchange on its own thread: it writes the command and reads the
// reply from the transport itself. A caller that finds the handle busy sleeps
// in line; the caller that finishes hands the turn to the next, writing the
// next command first when the transport takes it at once, so that the wire
// and the next caller's wake-up overlap; a caller that has waited long is
// woken once early, so that its turn finds it quick to wake. Between calls
// the library-wide idle watcher collects what the instrument sends unasked
// (for transports that give it a descriptor; the others keep their bytes
// until a caller reads them).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "core/command.h"
#include "core/idle_watch.h"
#include "core/reply_queue.h"

namespace tarno {

inline constexpr std::string_view kCommunicationError = "Communication error. Error code: ";
inline constexpr std::string_view kHandleClosedText = "Command not sent: the handle was closed";
inline constexpr std::chrono::milliseconds kReplyTimeout{20000};
// The longest a single read waits, so that changes of the transport's own
// time-outs are seen during a long reply wait.
inline constexpr std::chrono::milliseconds kReplyPollInterval{100};
inline constexpr int32_t kReadBlockSize = 1024;
// The reader's failure value when it runs out of memory (Winsock's "no buffer
// space").
inline constexpr int32_t kOutOfMemoryCode = -10055;
// A caller that has waited in line through this many turns is woken once
// while the reply before its turn is on its way, and sleeps again: a thread
// that has slept that long wakes slowly (its core has gone idle), and its
// turn's wake-up then comes after a short sleep.
inline constexpr uint64_t kEarlyWakeAfterTurns = 4;
// The failure value of a command whose write did not end within the reply
// time-out (Winsock's "timed out").
inline constexpr int32_t kWriteTimedOut = -10060;

using Clock = std::chrono::steady_clock;

class ICommunicator : private IdleClient {
public:
    ICommunicator() = default;
    virtual ~ICommunicator();
    ICommunicator(const ICommunicator&) = delete;
    ICommunicator& operator=(const ICommunicator&) = delete;

    // Transport contract, implemented by each concrete class. One write and
    // one read may run at the same time, on any threads.
    // write: sends all length bytes, giving up at deadline. Zero or more on
    //   success, a negative failure value otherwise. Must return soon after
    //   close() has run.
    virtual int32_t write(const char* data, int32_t length, Clock::time_point deadline) = 0;
    // read: reads at most capacity bytes, waiting up to wait for the first.
    //   The byte count; 0 when nothing came; a negative failure value, which
    //   ends all reading on this handle. Must return soon after close().
    virtual int32_t read(char* buffer, int32_t capacity, std::chrono::milliseconds wait) = 0;
    // close: stops the conversation (marks the handle closed, releases the
    // callers in line). Concrete classes extend it to unblock their
    // transport. Idempotent.
    virtual void close();

    // Carries the command through on the calling thread, after the calls
    // before it: true once it is finished, false at once
    // (nothing sent) when the handle is closed.
    bool enqueue(ICommand* command);

    // Starts collecting between calls, once the transport is connected.
    void startReader();

    bool isClosed() const;

    // Reads what the transport holds now, without waiting, as the idle
    // watcher does between calls; nothing while a caller has the turn.
    void collectAvailable();

    // Internal, for tests: entries waiting in the reply queue.
    size_t queuedReplies() const;
    // Internal: shorter reply time-out for tests.
    void setReplyTimeout(std::chrono::milliseconds timeout) { replyTimeout_ = timeout; }

protected:
    // The descriptor the idle watcher waits on; -1 when the transport keeps
    // what arrives until it is read.
    virtual intptr_t idleDescriptor() const { return -1; }
    // True when a write of length bytes would be taken at once, without
    // waiting for the instrument.
    virtual bool writableAtOnce(size_t length) { return static_cast<void>(length), false; }

    // Runs close(), waits for the caller in the middle of its exchange and
    // ends the idle watch. Every concrete destructor calls it first, so that
    // nothing touches the transport while it is destroyed.
    void shutDown();

private:
    struct Handover;
    struct Waiter;

    void onIdleInput() noexcept override;
    // Under lock: sleeps in line until the turn comes (true, with how it
    // came) or close releases the caller (false).
    bool waitForTurn(std::unique_lock<std::mutex>& lock, ICommand* command, Handover& handover);
    void exchange(ICommand* command, const Handover& handover);
    bool writeLine(ICommand* command, Clock::time_point deadline);
    Clock::time_point writeDeadline() const;
    Clock::time_point replyDeadline() const;
    void awaitReply(ICommand* command, Clock::time_point deadline);
    // Under lock: ends the command with the entry (true, the lock let go),
    // or keeps a transport-error text for its time-out (false).
    bool endWith(ICommand* command, ReplyEntry& entry, std::string& transportText,
                 std::unique_lock<std::mutex>& lock);
    // Under lock: one read, with the lock let go while it runs; its result.
    // A line the read completes goes into the reply queue, or into *completed
    // when given (whose kind is None otherwise).
    int32_t readOnce(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds wait,
                     ReplyEntry* completed = nullptr);
    // Under lock: passes the turn on (writing the next command when it goes
    // at once), or lets the handle go idle.
    void passTurn(std::unique_lock<std::mutex>& lock);
    // Under lock, once per turn, at the start of its wait for the reply: the
    // early wake-up of the next in line, when it is due.
    void wakeLongWaiter();
    void leave(std::unique_lock<std::mutex>& lock);

    mutable std::mutex lock_;
    std::condition_variable changed_;  // replies, reading, leaving; with lock_
    int32_t sleepers_ = 0;             // threads waiting on changed_
    Waiter* first_ = nullptr;          // the line of callers waiting for their turn
    Waiter* last_ = nullptr;
    ReplyQueue replies_;
    ReplyFramer framer_;
    IdleWatch idleWatch_;
    uint64_t turns_ = 0;        // turns taken so far
    int32_t inside_ = 0;        // callers between enqueue and its return
    bool busy_ = false;         // a caller has the turn
    bool reading_ = false;      // a read runs (caller or watcher)
    bool readerEnded_ = false;  // a read failed: nothing is read any more
    bool armed_ = false;        // the idle watch will report
    bool closed_ = false;
    std::chrono::milliseconds replyTimeout_ = kReplyTimeout;
};

}  // namespace tarno

#pragma once

// The engine behind every handle. Calls on one handle form one conversation,
// one command at a time in call order. The caller whose turn it is carries
// its own exchange on its own thread: it writes the command and reads the
// reply from the transport itself. A caller that finds the handle busy sleeps
// in line; the caller that finishes hands the turn to the next, writing the
// next command first when the transport takes it at once, so that the wire
// and the next caller's wake-up overlap; a caller that has waited long is
// woken once early, so that its turn finds it quick to wake. Between calls
// the library-wide idle watcher reads what the instrument sends unasked (for
// transports that give it a descriptor), so that a closed connection is seen
// at once.
//
// Which line answers which command:
// - A line is a reply only when it arrives while a command's line has been
//   written and that command has no reply yet; the first such line is its
//   reply. Every other line (sent unasked, a late reply, a second line) is
//   dropped as it arrives, and so is an unfinished line at the moment a
//   command is written, once it ends.
// - A command that got no reply (time-out, cancel) after its whole line was
//   written owes a line: the next line to arrive may be its late reply.
//   Between calls it is dropped as any line is. While the next command waits,
//   it is dropped when that command would not accept it (a data line where
//   "OK" is due); an error reply, or a line the command accepts, is taken as
//   its own (a late reply of the same form cannot be told apart). So an
//   instrument that never answers a command costs no later command its
//   reply. A transport that answers at once or never (the simulator) owes
//   nothing.
// - Once a read fails (the connection or port is gone), every call fails at
//   once without writing.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "core/idle_client.h"
#include "core/reply_framer.h"

namespace tarno {

inline constexpr std::string_view kCommunicationError = "Communication error. Error code: ";
inline constexpr std::string_view kHandleClosedText = "Command not sent: the handle was closed";
inline constexpr std::string_view kClosedInCallText = "Command ended: the handle was closed";
inline constexpr std::string_view kCancelledText = "Command cancelled";
inline constexpr std::string_view kNoTurnText =
    "Command not sent: the calls before it used up its reply time-out";
// Followed by the failure value of the read that ended the conversation.
inline constexpr std::string_view kConnectionClosedText =
    "Command not sent: the connection was closed. Error code: ";
inline constexpr std::chrono::milliseconds kReplyTimeout{20000};
inline constexpr std::chrono::milliseconds kLongestReplyTimeout{3600000};
// The longest a single read or wait for room waits, so that a cancel or a
// close is seen soon on every platform.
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
// The failure value of a command whose write did not end within its time-out
// (Winsock's "timed out").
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
    //   close() has run, and should give up soon once writeAbandoned().
    virtual int32_t write(const char* data, int32_t length, Clock::time_point deadline) = 0;
    // read: reads at most capacity bytes, waiting up to wait for the first.
    //   The byte count; 0 when nothing came (also when a signal cut the wait
    //   short); a negative failure value, which ends all reading on this
    //   handle. Must return soon after close().
    virtual int32_t read(char* buffer, int32_t capacity, std::chrono::milliseconds wait) = 0;
    // close: stops the conversation (marks the handle closed, ends the call
    // in progress and releases the callers in line). Concrete classes extend
    // it to unblock their transport. Idempotent.
    virtual void close();

    // Carries the command through on the calling thread, after the calls
    // before it: true once it is finished, false at once (nothing sent) when
    // the handle is closed. The call's time-out counts from now, its wait in
    // line included.
    bool enqueue(ICommand* command);

    // Ends the call in progress and the calls in line, each as a transport
    // failure with kCancelledText; calls made afterwards go on as usual. Any
    // thread.
    void cancel();

    // How long each call waits, in line and for its reply, from the moment it
    // is made. Any thread; applies to calls made afterwards.
    void setReplyTimeout(std::chrono::milliseconds timeout);

    // Starts watching between calls, once the transport is connected.
    void startReader();

    bool isClosed() const;

    // Runs close(), waits for the callers still inside and ends the idle
    // watch. Every concrete destructor calls it first, so that nothing
    // touches the transport while it is destroyed. Idempotent.
    void shutDown();

protected:
    // The idle hook, for a transport that watches its input between calls
    // (the TCP transport's transport/idle_watch.h); without one, what arrives
    // waits in the transport until the next call reads it. Called under the
    // engine's lock, except stopIdleWatch. startIdleWatch: watches for
    // client, disarmed; false when it cannot. armIdleWatch: reports the next
    // input once, by client.onIdleInput. disarmIdleWatch: while a caller has
    // the turn. stopIdleWatch: returns once no report runs or is to come.
    virtual bool startIdleWatch(::tarno::IdleClient& client) { return static_cast<void>(client), false; }
    virtual void armIdleWatch() {}
    virtual void disarmIdleWatch() {}
    virtual void stopIdleWatch() {}
    // True when a write of length bytes would be taken at once, without
    // waiting for the instrument.
    virtual bool writableAtOnce(size_t length) { return static_cast<void>(length), false; }
    // False for a transport whose instrument answers at once or never: a
    // command without a reply then owes no late line.
    virtual bool repliesMayComeLate() const { return true; }
    // A further bound on each call (the TCP time-out); 0 for none.
    void limitCalls(std::chrono::milliseconds limit);
    // Before the first call: bytes were read and discarded up to lastByte,
    // which ended no line. The rest of that line, whenever it comes, is no
    // reply.
    void continueDiscardedLine(char lastByte);
    // True once the line being written belongs to a cancelled call or the
    // handle is closing.
    bool writeAbandoned() const { return abandonWrite_.load(std::memory_order_relaxed); }

private:
    struct Handover;
    struct Waiter;
    enum class Turn { Granted, Closed, Cancelled, TimedOut };

    void onIdleInput() noexcept override;
    // Under lock: sleeps in line until the turn comes or the call ends
    // without one.
    Turn waitForTurn(std::unique_lock<std::mutex>& lock, Waiter& waiter);
    void exchange(ICommand* command, const Handover& handover, Clock::time_point deadline, uint64_t epoch);
    // Under lock: reads what waits in a transport without idle watch; then
    // false when the command must not be written (and fails it), otherwise
    // marks the exchange begun.
    bool mayWrite(std::unique_lock<std::mutex>& lock, ICommand* command, Clock::time_point deadline,
                  uint64_t epoch);
    bool writeLine(ICommand* command, Clock::time_point deadline, uint64_t epoch);
    void awaitReply(ICommand* command, Clock::time_point deadline, uint64_t epoch);
    // Under lock: the exchange is over without a reply.
    void endUnanswered();
    // Under lock: the failure text of a call after reading ended.
    std::string endedText();
    // Under lock: one read, with the lock let go while it runs; its result.
    int32_t readOnce(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds wait);
    // Under lock: a line the framer completed, kept as the reply or dropped.
    void arrived(ReplyEntry& entry);
    // Under lock: passes the turn on (writing the next command when it goes
    // at once), or lets the handle go idle.
    void passTurn(std::unique_lock<std::mutex>& lock);
    // Under lock, once per turn, at the start of its wait for the reply: the
    // early wake-up of the next in line, when it is due.
    void wakeLongWaiter();
    void leave(std::unique_lock<std::mutex>& lock);
    std::chrono::milliseconds callTimeout() const;

    mutable std::mutex lock_;
    std::condition_variable changed_;  // replies, reading, leaving; with lock_
    int32_t sleepers_ = 0;             // threads waiting on changed_
    Waiter* first_ = nullptr;          // the line of callers waiting for their turn
    Waiter* last_ = nullptr;
    ReplyFramer framer_;
    std::vector<ReplyEntry> completed_;  // the lines of one read
    ICommand* current_ = nullptr;        // the command in flight, while awaiting_
    ReplyEntry reply_;                   // its reply
    std::string transportText_;          // a transport-error line seen during the wait
    std::string endText_;                // why reading ended
    // endText_ when memory runs out, made beforehand: making it then could
    // fail too.
    std::string outOfMemoryText_ = std::string(kCommunicationError) + std::to_string(kOutOfMemoryCode);
    uint64_t turns_ = 0;        // turns taken so far
    uint64_t cancels_ = 0;      // cancel() calls so far: a call's epoch
    int32_t inside_ = 0;        // callers between enqueue and its return
    bool busy_ = false;         // a caller has the turn
    bool reading_ = false;      // a read runs (caller or watcher)
    bool awaiting_ = false;     // a command's line is written, its reply not yet in
    bool replied_ = false;      // reply_ holds that reply
    bool owed_ = false;         // a command before got no reply: the next line is its
    bool dropPartial_ = false;  // the unfinished line began before the command was written
    bool readerEnded_ = false;  // a read failed: nothing is read any more
    bool endReported_ = false;  // a call has failed with endText_
    bool watching_ = false;     // the idle watch has started
    bool armed_ = false;        // the idle watch will report
    bool closed_ = false;
    std::atomic<bool> abandonWrite_{false};
    std::atomic<int64_t> replyTimeoutMs_{kReplyTimeout.count()};
    std::atomic<int64_t> callLimitMs_{0};
};

}  // namespace tarno

#pragma once

// The engine behind every handle: many calling threads queue commands; one
// command thread writes them one at a time and waits for each reply; one
// reader thread turns the transport's byte stream into reply lines.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/command.h"
#include "core/semaphore.h"

namespace tarno {

inline constexpr std::string_view kCommunicationError = "Communication error. Error code: ";
inline constexpr std::string_view kHandleClosedText = "Command not sent: the handle was closed";
inline constexpr std::chrono::milliseconds kReplyTimeout{20000};
inline constexpr std::chrono::milliseconds kReplyPollInterval{100};
inline constexpr int32_t kReadBlockSize = 1024;
// A partial line that grows beyond this without a line end is dropped.
inline constexpr size_t kMaxLineBytes = 1024 * 1024;
// The reader's failure value when it runs out of memory (Winsock's "no buffer
// space").
inline constexpr int32_t kOutOfMemoryCode = -10055;

class ICommunicator {
public:
    ICommunicator();
    virtual ~ICommunicator();
    ICommunicator(const ICommunicator&) = delete;
    ICommunicator& operator=(const ICommunicator&) = delete;

    // Transport contract, implemented by each concrete class:
    // write: sends all length bytes. Called only on the command thread. Returns
    //   zero or more on success, a negative failure value otherwise. Must not
    //   block without bound once close() has run.
    virtual int32_t write(const char* data, int32_t length) = 0;
    // read: reads at most capacity bytes. Called only on the reader thread
    //   (and before it starts, by the code that opened the transport). Returns
    //   the byte count, 0 for "nothing yet, call again", or a negative failure
    //   value, which ends the reader. May wait for data, but must return soon
    //   after close() has run.
    virtual int32_t read(char* buffer, int32_t capacity) = 0;
    // close: stops the conversation (marks the handle closed, completes queued
    // commands as failures, wakes the command thread). Concrete classes extend
    // it to unblock their transport. Idempotent.
    virtual void close();

    // Queues a command; false (nothing queued) once closed. After true the
    // caller waits on command->done and keeps the command alive until then.
    bool enqueue(ICommand* command);
    // As above; takenAtOnce tells whether the command thread takes the command
    // up at once, with nothing queued or in progress before it, so that its
    // reply is likely to come within a round trip.
    bool enqueue(ICommand* command, bool& takenAtOnce);

    // Starts the reader thread once the transport is connected.
    void startReader();

    bool isClosed() const { return closed_.load(); }

    // Internal: shorter reply time-out for tests.
    void setReplyTimeout(std::chrono::milliseconds timeout) { replyTimeout_ = timeout; }

protected:
    // Runs close() and joins both threads. Every concrete destructor calls it
    // first, so that no thread touches the transport while it is destroyed.
    void shutDown();

private:
    void commandLoop();
    void readLoop() noexcept;
    void assembleReplies();
    void process(ICommand* command) noexcept;
    void exchange(ICommand* command);
    bool popReply(std::string& reply);
    void queueReply(std::string reply);

    std::deque<ICommand*> commandQueue_;
    std::deque<std::string> replyQueue_;
    std::thread commandThread_;
    std::thread readerThread_;
    Semaphore commandSignal_;
    std::mutex queueLock_;
    std::condition_variable replyQueued_;  // with queueLock_
    // Replies in replyQueue_, as a hint for a spinning command thread: raised
    // just after a reply is queued, lowered as it is taken (so it may dip
    // below zero for a moment).
    std::atomic<int64_t> queuedReplies_{0};
    std::atomic<bool> closed_{false};
    // Set while the command thread has a command out and waits for its reply.
    std::atomic<bool> working_{false};
    std::chrono::milliseconds replyTimeout_ = kReplyTimeout;
};

}  // namespace tarno

#pragma once

// An in-memory transport for engine tests: records what the engine writes,
// and hands its reads the chunks a test feeds it, one chunk per read. A read
// waits on a condition variable until a chunk, a failure or close arrives, or
// its wait ends.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/communicator.h"

namespace tarno::test {

class ScriptedTransport : public ICommunicator {
public:
    // Called with each complete command line written (without CR LF); the
    // chunks it returns are fed to the reader.
    using Responder = std::function<std::vector<std::string>(const std::string& line)>;

    explicit ScriptedTransport(Responder responder = nullptr);
    // writesAtOnce: every write is reported as going at once, so that a caller
    // that finishes writes the next caller's command.
    ScriptedTransport(Responder responder, bool writesAtOnce);
    ~ScriptedTransport() override;

    int32_t write(const char* data, int32_t length, Clock::time_point deadline) override;
    int32_t read(char* buffer, int32_t capacity, std::chrono::milliseconds wait) override;
    void close() override;

    // Queues one chunk for one read.
    void feed(std::string chunk);
    // The next read (after the chunks already fed) returns code.
    void failRead(int32_t code);
    // Every later write returns code.
    void failWrites(int32_t code);

    // Each write call's bytes, in order.
    std::vector<std::string> writes();
    // Waits until at least count complete lines were written.
    bool waitForLines(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    std::vector<std::string> lines();

protected:
    bool writableAtOnce(size_t) override { return writesAtOnce_; }

private:
    const bool writesAtOnce_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> chunks_;
    std::deque<int32_t> readFailures_;
    std::vector<std::string> writes_;
    std::vector<std::string> lines_;
    std::string partialLine_;
    int32_t writeFailure_ = 0;
    bool closed_ = false;
    Responder responder_;
};

}  // namespace tarno::test

#pragma once

// The whole seconds left of one timed procedure of the simulated instrument,
// counted down by one task per start. A new start re-arms the count and
// supersedes the task of the start before, which ends at once without
// touching the count; so the count reaches 0 a whole duration after the
// latest start, however the starts overlap.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace tarno {

class restartable_countdown {
public:
    using ticket = uint64_t;
    enum class outcome { finished, superseded, interrupted, stopped };

    explicit restartable_countdown(int32_t seconds) : remaining_(seconds) {}
    restartable_countdown(const restartable_countdown&) = delete;
    restartable_countdown& operator=(const restartable_countdown&) = delete;

    int32_t remaining() const { return remaining_.load(); }

    // Arms the count with seconds for a new start and returns its ticket.
    // also() runs in the same step, before any task can see the new start.
    template <class Also>
    ticket restart(int32_t seconds, Also&& also) {
        ticket started;
        {
            std::lock_guard<std::mutex> guard(lock_);
            remaining_.store(seconds);
            started = ++current_;
            also();
        }
        changed_.notify_all();
        return started;
    }
    ticket restart(int32_t seconds) {
        return restart(seconds, [] {});
    }
    // restart, unless the count has already reached 0.
    std::optional<ticket> restart_unfinished(int32_t seconds);

    // Counts down for the start of this ticket, one step per (simulated)
    // second after the call: finished when the count reached 0; superseded
    // once a later start owns the count; interrupted when interrupt() is
    // true before a step; stopped by stop_all().
    template <class Interrupt>
    outcome run(ticket start, Interrupt&& interrupt) {
        std::unique_lock<std::mutex> lock(lock_);
        auto step_end = std::chrono::steady_clock::now();
        while (remaining_.load() > 0) {
            if (interrupt()) return outcome::interrupted;
            step_end += step();
            changed_.wait_until(lock, step_end, [&] { return stopping_ || current_ != start; });
            if (stopping_) return outcome::stopped;
            if (current_ != start) return outcome::superseded;
            --remaining_;
        }
        return current_ == start ? outcome::finished : outcome::superseded;
    }
    outcome run(ticket start) {
        return run(start, [] { return false; });
    }

    // Runs then() and gives true when start is still the latest start, in
    // one step with respect to restart.
    template <class Then>
    bool if_current(ticket start, Then&& then) {
        std::lock_guard<std::mutex> guard(lock_);
        if (current_ != start) return false;
        then();
        return true;
    }

    // Ends every run at once, for good.
    void stop_all();

private:
    static std::chrono::steady_clock::duration step();

    std::atomic<int32_t> remaining_;
    std::mutex lock_;
    std::condition_variable changed_;  // with lock_
    ticket current_ = 0;               // under lock_
    bool stopping_ = false;            // under lock_
};

}  // namespace tarno

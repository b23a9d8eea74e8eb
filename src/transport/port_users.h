#pragma once

// The calls in progress on a serial port, so that closing it waits for them:
// each call holds a Use for its length; close turns new calls away, wakes the
// running ones and returns once the last has left.

#include <condition_variable>
#include <mutex>

namespace tarno {

class PortUsers {
public:
    class Use {
    public:
        explicit Use(PortUsers& users) : users_(users) {
            std::lock_guard<std::mutex> lock(users_.mutex_);
            entered_ = !users_.closing_;
            if (entered_) ++users_.count_;
        }
        ~Use() {
            if (!entered_) return;
            std::lock_guard<std::mutex> lock(users_.mutex_);
            if (--users_.count_ == 0) users_.left_.notify_all();
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        // False once the port is closing: the call must not touch it.
        explicit operator bool() const { return entered_; }

    private:
        PortUsers& users_;
        bool entered_;
    };

    // The first time: turns new calls away, runs wake() (which must make
    // every wait of a running call end) and waits for the running calls to
    // leave; true. Later: false at once.
    template <class Wake>
    bool close(Wake&& wake) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (closing_) return false;
        closing_ = true;
        wake();
        left_.wait(lock, [this] { return count_ == 0; });
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable left_;  // with mutex_
    int count_ = 0;
    bool closing_ = false;
};

}  // namespace tarno

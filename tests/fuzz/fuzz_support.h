#pragma once

// Shared by the fuzz targets: a check that aborts (libFuzzer and the replay
// both report that as a crash), caller storage fenced by guard bytes, and an
// in-memory transport whose replies the target chooses.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

#include "core/communicator.h"

#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::tarno::fuzz::fail(#condition, __FILE__, __LINE__))

namespace tarno::fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

inline std::string_view asText(const uint8_t* data, size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Size bytes of storage for the library to write into, between two runs of
// guard bytes. The storage starts filled with a pattern, so that a test can
// also tell which of its bytes were written.
template <size_t Size>
class Fenced {
public:
    static constexpr size_t kGuard = 64;  // keeps the storage aligned for any record
    static constexpr unsigned char kGuardByte = 0xa5;
    static constexpr unsigned char kFillByte = 0x5a;

    Fenced() {
        std::memset(bytes_, kGuardByte, sizeof bytes_);
        std::memset(bytes_ + kGuard, kFillByte, Size);
    }

    template <class T>
    T* as() {
        static_assert(sizeof(T) == Size, "the storage is sized for one record");
        return reinterpret_cast<T*>(bytes_ + kGuard);
    }
    unsigned char* data() { return bytes_ + kGuard; }
    const unsigned char* data() const { return bytes_ + kGuard; }

    bool guardsIntact() const {
        for (size_t i = 0; i < kGuard; ++i) {
            if (bytes_[i] != kGuardByte || bytes_[kGuard + Size + i] != kGuardByte) return false;
        }
        return true;
    }
    bool untouched() const {
        for (size_t i = 0; i < Size; ++i) {
            if (data()[i] != kFillByte) return false;
        }
        return true;
    }

private:
    alignas(64) unsigned char bytes_[kGuard + Size + kGuard];
};

template <class T>
using FencedRecord = Fenced<sizeof(T)>;

// A transport in memory. Chunks fed to it are handed out one per read (a
// chunk longer than the read's capacity is handed out over several reads);
// with a reply set, every complete command line written queues that reply
// and CR LF as one more chunk. Reads wait until a chunk or close arrives, or
// their wait ends.
class FuzzTransport : public ICommunicator {
public:
    ~FuzzTransport() override { shutDown(); }

    int32_t write(const char* data, int32_t length, Clock::time_point) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            partialLine_.append(data, static_cast<size_t>(length));
            size_t end;
            while ((end = partialLine_.find("\r\n")) != std::string::npos) {
                partialLine_.erase(0, end + 2);
                ++linesWritten_;
                if (answering_) chunks_.push_back(reply_ + "\r\n");
            }
        }
        changed_.notify_all();
        return length;
    }

    int32_t read(char* buffer, int32_t capacity, std::chrono::milliseconds wait) override {
        std::unique_lock<std::mutex> lock(mutex_);
        // An empty chunk is a read that found nothing: it changes no framing.
        auto ready = [this] {
            while (!chunks_.empty() && chunks_.front().empty()) chunks_.pop_front();
            return closed_ || !chunks_.empty();
        };
        if (!changed_.wait_for(lock, wait, ready)) return 0;
        if (chunks_.empty()) return -1;
        std::string& chunk = chunks_.front();
        const size_t count = std::min(chunk.size(), static_cast<size_t>(capacity));
        std::memcpy(buffer, chunk.data(), count);
        chunk.erase(0, count);
        if (chunk.empty()) chunks_.pop_front();
        return static_cast<int32_t>(count);
    }

    void close() override {
        ICommunicator::close();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
    }

    void feed(std::string chunk) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            chunks_.push_back(std::move(chunk));
        }
        changed_.notify_all();
    }

    // Every later command line is answered with reply.
    void answerWith(std::string reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        reply_ = std::move(reply);
        answering_ = true;
    }

    size_t linesWritten() {
        std::lock_guard<std::mutex> lock(mutex_);
        return linesWritten_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> chunks_;
    std::string partialLine_;
    std::string reply_;
    bool answering_ = false;
    bool closed_ = false;
    size_t linesWritten_ = 0;
};

}  // namespace tarno::fuzz

#pragma once

// Helpers for the fault-injection tests: a TCP handle that closes itself,
// calls made on several threads at once, and the failure texts they left.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "api/instrument_call.h"
#include "support/error_texts.h"
#include "support/handles.h"
#include "support/loopback_peer.h"
#include "tarno.h"

namespace tarno::test {

// A TCP handle to the peer with a short reply time-out, closed at the end.
struct SocketHandle {
    explicit SocketHandle(const LoopbackPeer& peer, std::chrono::milliseconds replyTimeout)
        : handle(TARNO_open_socket("127.0.0.1", peer.port())) {
        if (handle != nullptr) test::communicatorOf(handle)->setReplyTimeout(replyTimeout);
    }
    ~SocketHandle() { TARNO_close_handle(handle); }
    SocketHandle(const SocketHandle&) = delete;
    SocketHandle& operator=(const SocketHandle&) = delete;

    TARNO_HANDLE handle;
};

// Runs call(i) for i from 0 to count - 1, each on its own thread, all at
// once; returns the results in the order of i.
inline std::vector<int32_t> onThreads(size_t count, const std::function<int32_t(size_t)>& call) {
    std::vector<std::future<int32_t>> running;
    for (size_t i = 0; i < count; ++i) running.push_back(std::async(std::launch::async, call, i));
    std::vector<int32_t> results;
    for (auto& result : running) results.push_back(result.get());
    return results;
}

template <class T>
std::vector<T> sorted(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values;
}

// The failure texts queued so far, sorted (threads push in any order).
inline std::vector<std::string> sortedErrors() {
    return sorted(takeAllErrors());
}

inline size_t countOf(const std::vector<int32_t>& results, int32_t value) {
    return static_cast<size_t>(std::count(results.begin(), results.end(), value));
}

}  // namespace tarno::test

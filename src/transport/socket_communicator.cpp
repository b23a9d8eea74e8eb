#include "transport/socket_communicator.h"

#include <algorithm>
#include <climits>

#include "transport/socket_client.h"
#include "transport/socket_waits.h"
#include "transport/winsock_errors.h"

namespace tarno {

namespace {

constexpr int32_t kDrainBlockBytes = 8;

// Whole milliseconds until deadline, rounded up, so that a wait never ends
// just before it.
int32_t millisecondsUntil(Clock::time_point deadline, Clock::time_point now) {
    if (deadline <= now) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return left > INT32_MAX ? INT32_MAX : static_cast<int32_t>(left);
}

}  // namespace

socket_communicator::~socket_communicator() {
    shutDown();
    if (socketHandle_ != net::kInvalidSocket) net::closeSocket(socketHandle_);
    net::endWaits(waits_);
}

bool socket_communicator::connect(const char* host, int32_t port) {
    if (socketHandle_ != net::kInvalidSocket) return false;
    socketHandle_ = socketConnect(host, port);
    if (socketHandle_ == net::kInvalidSocket) return false;
    waits_ = net::setUpWaits(socketHandle_, static_cast<int32_t>(kReplyPollInterval.count()));
    if (!waits_.ready) {
        net::closeSocket(socketHandle_);
        socketHandle_ = net::kInvalidSocket;
        return false;
    }
    // Latency only: the bytes on the wire are the same either way.
    net::setNoDelay(socketHandle_);
    return true;
}

bool socket_communicator::startIdleWatch(::tarno::IdleClient& client) {
    return socketHandle_ != net::kInvalidSocket &&
           idleWatch_.start(static_cast<intptr_t>(socketHandle_), &client);
}

bool socket_communicator::writableAtOnce(size_t length) {
    return connected() && length <= LineJoiner::kLongestHeld &&
           net::waitWritable(socketHandle_, 0).readiness == net::Readiness::Ready;
}

int32_t socket_communicator::write(const char* data, int32_t length, Clock::time_point deadline) {
    if (!connected()) return kNoSocket;
    // A whole line leaves in one send and one segment.
    if (lineJoiner_.holds(data, length)) return 0;
    return lineJoiner_.writeAfterHeld(data, length, [&](const char* bytes, int32_t count) {
        // A longer text goes first, marked as followed by more.
        const bool lineGoesOn = LineJoiner::goesOn(bytes, count);
        return sendInChunks(bytes, count, [&](const char* chunk, int32_t size) {
            return sendBounded(chunk, size, lineGoesOn, deadline);
        });
    });
}

int32_t socket_communicator::sendBounded(const char* data, int32_t length, bool moreFollows,
                                         Clock::time_point deadline) {
    while (true) {
        const int32_t taken = net::sendWithoutWaiting(socketHandle_, data, length, moreFollows);
        // A send cut short by close() failed on our own shutdown, not the peer's.
        if (taken < 0 && !connected()) return kNoSocket;
        if (taken != 0) return taken;
        // No room: the peer is not reading. Each wait for room is short, so
        // that a close or a cancel ends it on every platform.
        if (!connected()) return kNoSocket;
        const int32_t wait = millisecondsUntil(deadline, Clock::now());
        if (wait == 0 || writeAbandoned()) return kWriteTimedOut;
        const net::WaitResult waited = net::waitWritable(
            socketHandle_, std::min(wait, static_cast<int32_t>(kReplyPollInterval.count())));
        if (waited.readiness == net::Readiness::Failed) return waited.error;
    }
}

int32_t socket_communicator::read(char* buffer, int32_t capacity, std::chrono::milliseconds wait) {
    if (!connected()) return kNoSocket;
    const int32_t waitMs =
        static_cast<int32_t>(std::min<std::chrono::milliseconds::rep>(wait.count(), INT32_MAX));
    const int32_t count = receiveWithin(buffer, capacity, waitMs);
    if (!connected()) return kNoSocket;
    // More may wait, and may have told the watch nothing.
    if (count == capacity) idleWatch_.lookOnNextArm();
    return count;
}

int32_t socket_communicator::receiveWithin(char* buffer, int32_t capacity, int32_t waitMs) {
    if (waitMs == 0) {
        const int32_t count = net::receiveWithoutWaiting(socketHandle_, buffer, capacity);
        return count == -wsa::kWouldBlock ? 0 : count == 0 ? kPeerClosed : count;
    }
    const int32_t count = net::receiveWithin(socketHandle_, waits_, buffer, capacity, waitMs);
    return count == -wsa::kTimedOut ? 0 : count == 0 ? kPeerClosed : count;
}

void socket_communicator::close() {
    ICommunicator::close();
    if (socketHandle_ == net::kInvalidSocket || released_.exchange(true)) return;
    net::shutdownBoth(socketHandle_);
}

int32_t socket_communicator::setTimeout(int32_t milliseconds) {
    if (milliseconds < 0) return -1;
    if (!connected()) return 0;
    // The transport's writes wait with bounded waits of their own; the
    // option is set so that the system's refusal is seen.
    if (!net::setSendTimeout(socketHandle_, milliseconds)) return -1;
    limitCalls(std::chrono::milliseconds(milliseconds));
    return 0;
}

void socket_communicator::drainStaleInput() {
    const Clock::time_point end = Clock::now() + kDrainLimit;
    Clock::time_point quietUntil = Clock::now() + kDrainQuiet;
    char discarded[kDrainBlockBytes];
    char last = '\n';
    while (true) {
        const Clock::time_point now = Clock::now();
        // Quiet: an unfinished line was a prompt, discarded; the first
        // reply's line starts afresh.
        if (now >= quietUntil) return;
        if (now >= end) break;
        const Clock::time_point stop = std::min(end, quietUntil);
        const int32_t count =
            read(discarded, kDrainBlockBytes, std::chrono::ceil<std::chrono::milliseconds>(stop - now));
        if (count < 0) return;
        if (count > 0) {
            last = discarded[std::min(count, kDrainBlockBytes) - 1];
            quietUntil = Clock::now() + kDrainQuiet;
        }
    }
    // Cut off inside a line by the limit: its rest must not answer the first
    // command.
    if (last != '\n') continueDiscardedLine(last);
}

}  // namespace tarno

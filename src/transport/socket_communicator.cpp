#include "transport/socket_communicator.h"

#include "transport/socket_client.h"
#include "transport/winsock_errors.h"

namespace tarno {

namespace {

constexpr int32_t kDrainTimeoutMs = 1000;
constexpr int32_t kDrainBlockBytes = 8;

}  // namespace

socket_communicator::~socket_communicator() {
    shutDown();
    if (socketHandle_ != net::kInvalidSocket) net::closeSocket(socketHandle_);
}

bool socket_communicator::connect(const char* host, int32_t port) {
    if (socketHandle_ != net::kInvalidSocket || !readWaiter_.valid()) return false;
    socketHandle_ = socketConnect(host, port);
    if (socketHandle_ == net::kInvalidSocket) return false;
    // Latency only: the bytes on the wire are the same either way.
    net::setNoDelay(socketHandle_);
    return true;
}

int32_t socket_communicator::write(const char* data, int32_t length) {
    if (!connected()) return kNoSocket;
    // The engine writes a command's text and then its line end: the text waits
    // for the line end, so that the whole line leaves in one segment and the
    // instrument wakes once for it.
    const bool lineGoesOn = length > 0 && data != nullptr && data[length - 1] != '\n';
    const int32_t result = socketSend(socketHandle_, data, length, lineGoesOn);
    // A send cut short by close() failed on our own shutdown, not the peer's.
    return result < 0 && !connected() ? kNoSocket : result;
}

// The receive time-out is kept here as well as on the socket: a receive that
// is already blocked does not see a new socket option, so the reader waits for
// data itself, and setTimeout wakes it to start its wait again.
int32_t socket_communicator::read(char* buffer, int32_t capacity) {
    while (connected()) {
        const net::WaitResult waited = readWaiter_.wait(socketHandle_, receiveTimeout_.load());
        switch (waited.readiness) {
            case net::Readiness::Readable:
                return socketReceive(socketHandle_, buffer, capacity);
            case net::Readiness::TimedOut:
                return -wsa::kTimedOut;
            case net::Readiness::Failed:
                return waited.error;
            case net::Readiness::Woken:
                break;
        }
    }
    return kNoSocket;
}

void socket_communicator::close() {
    ICommunicator::close();
    if (socketHandle_ == net::kInvalidSocket || released_.exchange(true)) return;
    readWaiter_.wake();
    net::shutdownBoth(socketHandle_);
}

int32_t socket_communicator::setTimeout(int32_t milliseconds) {
    if (!connected()) return 0;
    if (milliseconds < 0) return -1;
    if (!net::setSendTimeout(socketHandle_, milliseconds)) return -1;
    if (!net::setReceiveTimeout(socketHandle_, milliseconds)) return -1;
    receiveTimeout_.store(milliseconds);
    readWaiter_.wake();
    return 0;
}

void socket_communicator::drainStaleInput() {
    // Without a time-out the drain would wait for ever on a quiet peer.
    if (setTimeout(kDrainTimeoutMs) == 0) {
        char discarded[kDrainBlockBytes];
        while (read(discarded, kDrainBlockBytes) > 0) {
        }
    }
    setTimeout(0);
}

}  // namespace tarno

// Winsock 2 behind the thin network layer. Failures are the negated
// WSAGetLastError() value.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <climits>
#include <string>

#include "transport/net_platform.h"
#include "transport/winsock_errors.h"

namespace tarno::net {

namespace {

SOCKET toSocket(Socket socket) {
    return static_cast<SOCKET>(socket);
}

int32_t lastError() {
    const int error = WSAGetLastError();
    return error > 0 ? -error : -(kUnmappedSystemErrorBase + 1);
}

bool setTimeoutOption(Socket socket, int option, int32_t milliseconds) {
    if (socket == kInvalidSocket || milliseconds < 0) return false;
    const DWORD value = static_cast<DWORD>(milliseconds);
    return setsockopt(toSocket(socket), SOL_SOCKET, option, reinterpret_cast<const char*>(&value),
                      sizeof value) == 0;
}

}  // namespace

int32_t startup() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
}

int32_t cleanup() {
    return WSACleanup() == 0 ? 0 : -1;
}

Socket connectStream(const char* host, int32_t port) {
    if (host == nullptr) return kInvalidSocket;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host, service.c_str(), &hints, &found) != 0) return kInvalidSocket;
    if (found == nullptr) return kInvalidSocket;

    // WSA_FLAG_NO_HANDLE_INHERIT: a child process does not keep the connection.
    const SOCKET s = WSASocketW(found->ai_family, found->ai_socktype, found->ai_protocol, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    const bool connected =
        s != INVALID_SOCKET && ::connect(s, found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0;
    freeaddrinfo(found);
    if (connected) return static_cast<Socket>(s);
    if (s != INVALID_SOCKET) closesocket(s);
    return kInvalidSocket;
}

int32_t sendSome(Socket socket, const char* data, int32_t length, bool) {
    if (socket == kInvalidSocket) return -wsa::kNotSocket;
    const int sent = ::send(toSocket(socket), data, length, 0);
    return sent == SOCKET_ERROR ? lastError() : sent;
}

int32_t receiveSome(Socket socket, char* buffer, int32_t capacity) {
    if (socket == kInvalidSocket) return -wsa::kNotSocket;
    const int received = ::recv(toSocket(socket), buffer, capacity, 0);
    return received == SOCKET_ERROR ? lastError() : received;
}

bool setSendTimeout(Socket socket, int32_t milliseconds) {
    return setTimeoutOption(socket, SO_SNDTIMEO, milliseconds);
}

bool setReceiveTimeout(Socket socket, int32_t milliseconds) {
    return setTimeoutOption(socket, SO_RCVTIMEO, milliseconds);
}

bool setNoDelay(Socket socket) {
    const BOOL on = TRUE;
    return socket != kInvalidSocket && setsockopt(toSocket(socket), IPPROTO_TCP, TCP_NODELAY,
                                                  reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

void shutdownSending(Socket socket) {
    if (socket != kInvalidSocket) ::shutdown(toSocket(socket), SD_SEND);
}

void shutdownBoth(Socket socket) {
    if (socket != kInvalidSocket) ::shutdown(toSocket(socket), SD_BOTH);
}

void closeSocket(Socket socket) {
    if (socket != kInvalidSocket) closesocket(toSocket(socket));
}

// The wake-up channel is a connected loopback socket pair: wake() sends a
// byte on one end, wait() polls the other end beside the socket.
struct ReadWaiter::Channel {
    SOCKET readEnd = INVALID_SOCKET;
    SOCKET writeEnd = INVALID_SOCKET;
};

namespace {

bool makeNonBlocking(SOCKET s) {
    u_long on = 1;
    return ioctlsocket(s, FIONBIO, &on) == 0;
}

SOCKET loopbackStream() {
    return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}

bool arePeers(SOCKET accepted, SOCKET connected) {
    sockaddr_in peer{};
    sockaddr_in local{};
    int peerSize = sizeof peer;
    int localSize = sizeof local;
    return getpeername(accepted, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0 &&
           getsockname(connected, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 &&
           peer.sin_port == local.sin_port && peer.sin_addr.s_addr == local.sin_addr.s_addr;
}

// Connects two sockets over 127.0.0.1 through a listener that is closed at
// once; false when the network stack is not started or refuses.
bool makeSocketPair(SOCKET& readEnd, SOCKET& writeEnd) {
    const SOCKET listener = loopbackStream();
    if (listener == INVALID_SOCKET) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    bool ok = ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(listener, 1) == 0 &&
              getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    writeEnd = ok ? loopbackStream() : INVALID_SOCKET;
    ok = writeEnd != INVALID_SOCKET &&
         ::connect(writeEnd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    readEnd = ok ? ::accept(listener, nullptr, nullptr) : INVALID_SOCKET;
    closesocket(listener);
    // Another local program could have connected first: the accepted end must
    // be the peer of writeEnd.
    if (readEnd != INVALID_SOCKET && !arePeers(readEnd, writeEnd)) {
        closesocket(readEnd);
        readEnd = INVALID_SOCKET;
    }
    const BOOL on = TRUE;
    ok = readEnd != INVALID_SOCKET && makeNonBlocking(readEnd) && makeNonBlocking(writeEnd) &&
         setsockopt(writeEnd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on) == 0;
    if (ok) return true;
    if (readEnd != INVALID_SOCKET) closesocket(readEnd);
    if (writeEnd != INVALID_SOCKET) closesocket(writeEnd);
    readEnd = writeEnd = INVALID_SOCKET;
    return false;
}

void drain(SOCKET s) {
    char bytes[64];
    while (::recv(s, bytes, sizeof bytes, 0) > 0) {
    }
}

int remainingMilliseconds(std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    const auto left = duration_cast<microseconds>(deadline - steady_clock::now()).count();
    if (left <= 0) return 0;
    const auto rounded = (left + 999) / 1000;
    return rounded > INT_MAX ? INT_MAX : static_cast<int>(rounded);
}

// Besides data: end of stream, an error or a closed socket; the receive
// that follows reports which.
constexpr SHORT kReadableEvents = POLLRDNORM | POLLHUP | POLLERR | POLLNVAL;

}  // namespace

ReadWaiter::ReadWaiter() : channel_(std::make_unique<Channel>()) {
    makeSocketPair(channel_->readEnd, channel_->writeEnd);
}

ReadWaiter::~ReadWaiter() {
    if (!valid()) return;
    closesocket(channel_->readEnd);
    closesocket(channel_->writeEnd);
}

bool ReadWaiter::valid() const {
    return channel_->readEnd != INVALID_SOCKET;
}

void ReadWaiter::wake() {
    if (!valid()) return;
    // A full buffer already holds a pending wake-up.
    const char byte = 1;
    ::send(channel_->writeEnd, &byte, 1, 0);
}

WaitResult ReadWaiter::wait(Socket socket, int32_t timeoutMilliseconds) {
    if (socket == kInvalidSocket || !valid()) return {Readiness::Failed, -wsa::kNotSocket};
    const bool bounded = timeoutMilliseconds > 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (true) {
        WSAPOLLFD entries[2] = {{toSocket(socket), POLLRDNORM, 0}, {channel_->readEnd, POLLRDNORM, 0}};
        const int ready = WSAPoll(entries, 2, bounded ? remainingMilliseconds(deadline) : -1);
        if (ready == SOCKET_ERROR) return {Readiness::Failed, lastError()};
        if ((entries[1].revents & kReadableEvents) != 0) {
            drain(channel_->readEnd);
            return {Readiness::Woken};
        }
        if ((entries[0].revents & kReadableEvents) != 0) return {Readiness::Readable};
        if (bounded && remainingMilliseconds(deadline) == 0) return {Readiness::TimedOut};
    }
}

}  // namespace tarno::net

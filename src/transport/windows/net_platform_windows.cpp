// Winsock 2 behind the thin network layer. Failures are the negated
// WSAGetLastError() value.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <memory>
#include <string>

#include "transport/net_platform.h"
#include "transport/stream_resolver.h"
#include "transport/winsock_errors.h"

namespace tarno::net {

namespace {

SOCKET toSocket(Socket socket) {
    return static_cast<SOCKET>(socket);
}

// The resolver of <ws2tcpip.h>, for stream_resolver.h.
auto resolver() {
    // AF_UNSPEC leaves the address family open, so IPv4 and IPv6 addresses both qualify.
    return makeStreamResolver<addrinfo>(
        getaddrinfo, freeaddrinfo, getnameinfo,
        {AF_UNSPEC, SOCK_STREAM, IPPROTO_TCP, AI_NUMERICHOST | AI_NUMERICSERV, NI_NUMERICHOST});
}

// Must run straight after the failing call, since a later Winsock call may replace the stored
// error. The result is always negative: 10035 becomes -10035, and a stored 0 becomes -20001, so a
// failure cannot pass for a byte count.
int32_t lastError() {
    const int error = WSAGetLastError();
    return error > 0 ? -error : -(kUnmappedSystemErrorBase + 1);
}

bool setTimeoutOption(Socket socket, int option, int32_t milliseconds) {
    // A negative value is refused because the cast would turn -1 into 4294967295 ms. Zero passes
    // and means no time-out to Winsock.
    if (socket == kInvalidSocket || milliseconds < 0) return false;
    const DWORD value = static_cast<DWORD>(milliseconds);
    return setsockopt(toSocket(socket), SOL_SOCKET, option, reinterpret_cast<const char*>(&value),
                      sizeof value) == 0;
}

}  // namespace

int32_t startup() {
    WSADATA data;
    // WSAStartup returns its error code directly, so a failure here is a positive number.
    return WSAStartup(MAKEWORD(2, 2), &data);
}

int32_t cleanup() {
    // Winsock counts its starts: each successful startup needs one cleanup, and the last one ends
    // its use.
    return WSACleanup() == 0 ? 0 : -1;
}

std::vector<std::string> resolveStream(const char* host, int32_t port) {
    return resolver().numericAddresses(host, port);
}

Socket connectNumeric(const std::string& address, int32_t port) {
    const auto found = resolver().lookUp(address.c_str(), port, true);
    if (!found) return kInvalidSocket;
    // WSA_FLAG_NO_HANDLE_INHERIT: a child process does not keep the connection.
    const SOCKET s = WSASocketW(found->ai_family, found->ai_socktype, found->ai_protocol, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    // The socket is still in its default blocking mode, so this waits until the connection stands
    // or the system gives up.
    const bool connected =
        s != INVALID_SOCKET && ::connect(s, found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0;
    if (connected) return static_cast<Socket>(s);
    if (s != INVALID_SOCKET) closesocket(s);
    return kInvalidSocket;
}

// May take fewer bytes than length, so the caller has to send the rest. The unnamed flag has no
// effect here.
int32_t sendSome(Socket socket, const char* data, int32_t length, bool) {
    if (socket == kInvalidSocket) return -wsa::kNotSocket;
    const int sent = ::send(toSocket(socket), data, length, 0);
    return sent == SOCKET_ERROR ? lastError() : sent;
}

int32_t receiveSome(Socket socket, char* buffer, int32_t capacity) {
    if (socket == kInvalidSocket) return -wsa::kNotSocket;
    const int received = ::recv(toSocket(socket), buffer, capacity, 0);
    // A 0 is passed on as it is: the peer has ended its stream.
    return received == SOCKET_ERROR ? lastError() : received;
}

bool setSendTimeout(Socket socket, int32_t milliseconds) {
    return setTimeoutOption(socket, SO_SNDTIMEO, milliseconds);
}

bool setReceiveTimeout(Socket socket, int32_t milliseconds) {
    return setTimeoutOption(socket, SO_RCVTIMEO, milliseconds);
}

bool setNoDelay(Socket socket) {
    // Turns off Nagle's algorithm, so a short command is not held back to be merged with later
    // data.
    const BOOL on = TRUE;
    return socket != kInvalidSocket && setsockopt(toSocket(socket), IPPROTO_TCP, TCP_NODELAY,
                                                  reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

// Receiving still works afterwards, so replies under way can be read.
void shutdownSending(Socket socket) {
    if (socket != kInvalidSocket) ::shutdown(toSocket(socket), SD_SEND);
}

// The handle stays allocated until closeSocket.
void shutdownBoth(Socket socket) {
    if (socket != kInvalidSocket) ::shutdown(toSocket(socket), SD_BOTH);
}

void closeSocket(Socket socket) {
    if (socket != kInvalidSocket) closesocket(toSocket(socket));
}

// Asks for the socket type only to see whether the handle is still a socket; no stream data is
// touched, and a vanished peer need not show.
int32_t checkSocket(Socket socket) {
    if (socket == kInvalidSocket) return -wsa::kNotSocket;
    int type = 0;
    int size = sizeof type;
    return getsockopt(toSocket(socket), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) == 0
               ? 0
               : lastError();
}

}  // namespace tarno::net

#pragma once

// The thin layer of system socket calls under the TCP transport and the
// socket client exports. Every failure is a negated Winsock error number
// (winsock_errors.h). Sockets are created blocking; the TCP transport's
// waits (socket_waits.h) may make them non-blocking.

#include <cstdint>
#include <string>
#include <vector>

namespace tarno::net {

// The system's socket value, widened to a pointer-sized unsigned value.
using Socket = uintptr_t;
inline constexpr Socket kInvalidSocket = ~Socket{0};

// Starts the network stack: 0, or the system's error code.
int32_t startup();
// Cleans the network stack up: 0, or -1.
int32_t cleanup();

// The addresses that host resolves to for TCP to port (any address family),
// in the resolver's order, as numeric texts ("127.0.0.1", "::1"); empty when
// host is null or does not resolve.
std::vector<std::string> resolveStream(const char* host, int32_t port);
// Connects a blocking socket to one numeric address: kInvalidSocket when the
// text is not a numeric address or socket creation or the connection fails.
Socket connectNumeric(const std::string& address, int32_t port);

// One send of at most length bytes: the number of bytes the system took, or
// a negated Winsock error. Never raises a signal when the peer has gone.
// moreFollows: the caller sends the rest of the message next, so the system
// may hold these bytes back briefly to send them together with it.
int32_t sendSome(Socket socket, const char* data, int32_t length, bool moreFollows = false);
// One receive of at most capacity bytes: the count, 0 when the peer has
// closed the connection, or a negated Winsock error.
int32_t receiveSome(Socket socket, char* buffer, int32_t capacity);

// 0 when socket is an open socket, else the negated Winsock error. Never
// waits.
int32_t checkSocket(Socket socket);

// Send and receive time-outs in milliseconds (0 = none). False on failure.
bool setSendTimeout(Socket socket, int32_t milliseconds);
bool setReceiveTimeout(Socket socket, int32_t milliseconds);
// Sends small writes at once instead of coalescing them (no Nagle delay).
bool setNoDelay(Socket socket);

// Ends the sending direction, or both directions; a receive or send blocked
// in another thread then returns.
void shutdownSending(Socket socket);
void shutdownBoth(Socket socket);
void closeSocket(Socket socket);

// Ready: the direction waited for can go on (data or room, or an error or
// the end of the stream to report).
enum class Readiness { Ready, TimedOut, Failed };
struct WaitResult {
    Readiness readiness;
    int32_t error = 0;  // the negated Winsock error when Failed
};

}  // namespace tarno::net

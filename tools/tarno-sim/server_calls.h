#pragma once

// The system calls under net.cpp, one implementation per platform (posix/,
// windows/). A failure comes back as the system's error code, which
// errorText puts into words.

#include <chrono>
#include <functional>
#include <string>

#include "net.h"

struct addrinfo;

namespace tarno_sim::net::calls {

// Resolves address and port for a listening TCP socket (any address family)
// and offers its addresses, in the resolver's order, to tryAddress until it
// returns true. False, with the resolver's words in error, when the name
// does not resolve.
bool resolvePassive(const std::string& address, int port,
                    const std::function<bool(const addrinfo&)>& tryAddress, std::string& error);
// A socket bound to address and listening with the given backlog, or
// kNoSocket with the error code.
Socket listenAt(const addrinfo& address, int backlog, int& code);

// The numeric address and port a socket is bound to ("?" and "0" when the
// system cannot tell).
struct Endpoint {
    std::string host = "?";
    std::string service = "0";
    bool ipv6 = false;
};
Endpoint localEndpoint(Socket socket);

// The next client, or kNoSocket with the error code.
Socket accept(Socket listener, int& code);
// The error is a lack of descriptors or memory.
bool isExhaustion(int code);
std::string errorText(int code);

// Routes SIGINT and SIGTERM (or their counterparts) to waitForStopOrClient,
// and makes writes to a closed connection fail instead of ending the
// program. Needs the network stack started.
void catchStops();

struct Readiness {
    bool stop = false;
    bool client = false;
};
// Blocks until a stop was asked for, a client waits on listener (kNoSocket:
// a stop only), or limit has passed.
Readiness waitForStopOrClient(Socket listener, std::chrono::milliseconds limit);

// A system message as the server shows it: without the line end and full
// stop that end it (fallback when nothing is left), then the code in
// parentheses.
std::string withCode(std::string message, const std::string& fallback, int code);

}  // namespace tarno_sim::net::calls

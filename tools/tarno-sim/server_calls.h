#pragma once

// The system calls under net.cpp that differ between platforms, one
// implementation per platform (posix/, windows/); the calls that every
// platform has alike come from system_sockets.h. A failure comes back as the
// system's error code, which errorText puts into words.

#include <chrono>
#include <string>

#include "net.h"

struct addrinfo;

namespace tarno_sim::net::calls {

// A socket bound to address and listening with the given backlog, or
// kNoSocket with the error code.
Socket listenAt(const addrinfo& address, int backlog, int& code);

// The next client, or kNoSocket with the error code.
Socket accept(Socket listener, int& code);
// The error is a lack of descriptors or memory.
bool isExhaustion(int code);
std::string errorText(int code);
// The words for a status of getaddrinfo.
std::string resolverErrorText(int status);

// Sets SO_LINGER to zero: closing the socket then resets the connection.
void lingerNot(Socket socket);

// Routes SIGINT and SIGTERM (or their counterparts) to waitForStopOrClient,
// and makes writes to a closed connection fail instead of ending the
// program. Needs the network stack started.
void catchStops();
// What ends the server, in the platform's own words, for the help text.
const char* stopsHelp();

struct Readiness {
    bool stop = false;
    bool client = false;
};
// Blocks until a stop was asked for, a client waits on listener (kNoSocket:
// a stop only), or limit has passed.
Readiness waitForStopOrClient(Socket listener, std::chrono::milliseconds limit);

// A system message as the server shows it: without the line end and full
// stop that end it (fallback when nothing is left), then the code in
// parentheses. Portable, in net.cpp, for the platforms whose messages need it.
std::string withCode(std::string message, const std::string& fallback, int code);

}  // namespace tarno_sim::net::calls

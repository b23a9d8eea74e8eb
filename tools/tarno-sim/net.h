#pragma once

// The server's network: listening, accepting, stop signals and the byte
// streams of connections. Portable (net.cpp) over each platform's system
// calls (server_calls.h).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarno_sim::net {

using Socket = std::intptr_t;
constexpr Socket kNoSocket = -1;

struct Listening {
    Socket socket = kNoSocket;
    std::string address;  // numeric, IPv6 in brackets
    int port = 0;
};

// Resolves address (a name, an IPv4 or an IPv6 address) and listens on the
// first of its addresses that can be bound. On failure socket is kNoSocket
// and error says why.
Listening listenOn(const std::string& address, int port, std::string& error);

// Makes SIGINT and SIGTERM (or their counterparts) end wait() with Stop, and
// writes to a closed connection fail instead of ending the program.
void catchStopSignals();
// What ends the server, in the platform's own words.
const char* stopsHelp();

enum class Event { Client, Stop, Idle };
// Blocks until a client waits on listener, a stop was asked for, or limit
// has passed. With kNoSocket it waits for a stop only.
Event wait(Socket listener, std::chrono::milliseconds limit);

// The next client, or kNoSocket with the reason; exhausted is set when the
// failure is a lack of descriptors or memory (worth a pause before trying
// again).
Socket acceptClient(Socket listener, std::string& error, bool& exhausted);

// Bytes received (> 0), 0 at the orderly end of the stream, -1 on an error.
long receive(Socket socket, char* buffer, size_t capacity);
// Sends every byte; false when the connection failed.
bool sendAll(Socket socket, const char* data, size_t size);
enum class Readiness { Readable, TimedOut, Failed };
// Waits up to limit until a receive would not block (bytes, the end of the
// stream or an error).
Readiness waitReadable(Socket socket, std::chrono::milliseconds limit);
// Makes closeSocket reset the connection (RST) instead of ending it in order.
void resetOnClose(Socket socket);
// Ends both directions: wakes a receive or send blocked on the socket.
void shutdownBoth(Socket socket);
// Ends the sending direction: the client reads the end of the stream.
void shutdownSending(Socket socket);
void closeSocket(Socket socket);

}  // namespace tarno_sim::net

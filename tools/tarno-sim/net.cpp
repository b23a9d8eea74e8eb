// The portable part of the server's network calls: which address it listens
// on and how failures read, over the system calls of server_calls.h. The
// byte streams of connections go through the library's network layer.

#include "net.h"

#include <algorithm>
#include <cstdlib>

#include "server_calls.h"
#include "transport/net_platform.h"

namespace tarno_sim::net {

namespace {

constexpr int kBacklog = 64;
// The most bytes one send or receive is given, within every platform's
// count type.
constexpr size_t kLargestCall = size_t{1} << 30;

tarno::net::Socket stream(Socket socket) {
    return static_cast<tarno::net::Socket>(socket);
}

// Started once, for the life of the process.
bool networkStarted() {
    static const bool started = tarno::net::startup() == 0;
    return started;
}

}  // namespace

Listening listenOn(const std::string& address, int port, std::string& error) {
    // Only Winsock needs starting, and can fail to.
    if (!networkStarted()) {
        error = "Winsock did not start";
        return {};
    }
    Listening listening;
    error = "no address to listen on";
    const auto tryAddress = [&](const addrinfo& candidate) {
        int code = 0;
        const Socket listener = calls::listenAt(candidate, kBacklog, code);
        if (listener == kNoSocket) {
            error = calls::errorText(code);
            return false;
        }
        const calls::Endpoint local = calls::localEndpoint(listener);
        listening.address = local.ipv6 ? "[" + local.host + "]" : local.host;
        listening.port = std::atoi(local.service.c_str());
        listening.socket = listener;
        return true;
    };
    std::string resolverError;
    if (!calls::resolvePassive(address, port, tryAddress, resolverError)) {
        error = "name not found (" + resolverError + ")";
        return {};
    }
    return listening;
}

void catchStopSignals() {
    if (networkStarted()) calls::catchStops();
}

Event wait(Socket listener, std::chrono::milliseconds limit) {
    const calls::Readiness ready = calls::waitForStopOrClient(listener, limit);
    if (ready.stop) return Event::Stop;
    return ready.client ? Event::Client : Event::Idle;
}

Socket acceptClient(Socket listener, std::string& error, bool& exhausted) {
    int code = 0;
    const Socket client = calls::accept(listener, code);
    if (client != kNoSocket) return client;
    exhausted = calls::isExhaustion(code);
    error = calls::errorText(code);
    return kNoSocket;
}

long receive(Socket socket, char* buffer, size_t capacity) {
    const auto chunk = static_cast<int32_t>(std::min(capacity, kLargestCall));
    const int32_t count = tarno::net::receiveSome(stream(socket), buffer, chunk);
    return count < 0 ? -1 : count;
}

bool sendAll(Socket socket, const char* data, size_t size) {
    for (size_t sent = 0; sent < size;) {
        const auto chunk = static_cast<int32_t>(std::min(size - sent, kLargestCall));
        const int32_t count = tarno::net::sendSome(stream(socket), data + sent, chunk);
        if (count < 0) return false;
        sent += static_cast<size_t>(count);
    }
    return true;
}

void shutdownBoth(Socket socket) {
    tarno::net::shutdownBoth(stream(socket));
}

void shutdownSending(Socket socket) {
    tarno::net::shutdownSending(stream(socket));
}

void closeSocket(Socket socket) {
    tarno::net::closeSocket(stream(socket));
}

namespace calls {

std::string withCode(std::string message, const std::string& fallback, int code) {
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    return (message.empty() ? fallback : message) + " (" + std::to_string(code) + ")";
}

}  // namespace calls

}  // namespace tarno_sim::net

// The portable part of the server's network: which address it listens on and
// how failures read, over the calls that differ between platforms
// (server_calls.h) and those every platform has alike (system_sockets.h, the
// platform's own). The byte streams of connections go through the library's
// network layer.

#include "net.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "server_calls.h"
#include "system_sockets.h"
#include "transport/net_platform.h"
#include "transport/socket_waits.h"

namespace tarno_sim::net {

namespace {

constexpr int kBacklog = 64;
// The most bytes one send or receive is given, within every platform's
// count type.
constexpr size_t kLargestCall = size_t{1} << 30;

int32_t callSize(size_t size) {
    return static_cast<int32_t>(size < kLargestCall ? size : kLargestCall);
}

tarno::net::Socket stream(Socket socket) {
    return static_cast<tarno::net::Socket>(socket);
}

// Started once, for the life of the process.
bool networkStarted() {
    static const bool started = tarno::net::startup() == 0;
    return started;
}

// The numeric address the listener is bound to, IPv6 in brackets, and its
// port ("?" and 0 when the system cannot tell).
void showLocalAddress(Socket listener, Listening& listening) {
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    getsockname(static_cast<SystemSocket>(listener), reinterpret_cast<sockaddr*>(&local), &length);
    char host[NI_MAXHOST] = "?";
    char service[NI_MAXSERV] = "0";
    getnameinfo(reinterpret_cast<sockaddr*>(&local), length, host, sizeof host, service, sizeof service,
                NI_NUMERICHOST | NI_NUMERICSERV);
    listening.address = local.ss_family == AF_INET6 ? "[" + std::string(host) + "]" : std::string(host);
    listening.port = std::atoi(service);
}

}  // namespace

Listening listenOn(const std::string& address, int port, std::string& error) {
    // Only Winsock needs starting, and can fail to.
    if (!networkStarted()) {
        error = "Winsock did not start";
        return {};
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const int status = getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (status != 0) {
        error = "name not found (" + calls::resolverErrorText(status) + ")";
        return {};
    }
    // The first address that can be bound; else the last address's failure.
    Listening listening;
    error = "no address to listen on";
    for (const addrinfo* candidate = found; candidate && listening.socket == kNoSocket;
         candidate = candidate->ai_next) {
        int code = 0;
        const Socket listener = calls::listenAt(*candidate, kBacklog, code);
        if (listener == kNoSocket) {
            error = calls::errorText(code);
            continue;
        }
        showLocalAddress(listener, listening);
        listening.socket = listener;
    }
    freeaddrinfo(found);
    return listening;
}

void catchStopSignals() {
    if (networkStarted()) calls::catchStops();
}

const char* stopsHelp() {
    return calls::stopsHelp();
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
    const int32_t count = tarno::net::receiveSome(stream(socket), buffer, callSize(capacity));
    return count < 0 ? -1 : count;
}

bool sendAll(Socket socket, const char* data, size_t size) {
    for (size_t sent = 0; sent < size;) {
        const int32_t count = tarno::net::sendSome(stream(socket), data + sent, callSize(size - sent));
        if (count < 0) return false;
        sent += static_cast<size_t>(count);
    }
    return true;
}

Readiness waitReadable(Socket socket, std::chrono::milliseconds limit) {
    const auto milliseconds = static_cast<int32_t>(std::min<int64_t>(limit.count(), INT32_MAX));
    const tarno::net::WaitResult result = tarno::net::waitReadable(stream(socket), milliseconds);
    switch (result.readiness) {
        case tarno::net::Readiness::Ready:
            return Readiness::Readable;
        case tarno::net::Readiness::TimedOut:
            return Readiness::TimedOut;
        default:
            return Readiness::Failed;
    }
}

void resetOnClose(Socket socket) {
    calls::lingerNot(socket);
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

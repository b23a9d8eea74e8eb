/*
 * Finds out why a host and port could not be reached, by connecting again and putting the outcome
 * into words. connectFailureReason() resolves the name and hands each address to tryConnect()
 * until one accepts. Each probe closes its socket again and sends no data.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

#include "../connect_reason.h"

namespace tarno_cli {

namespace {

constexpr long kProbeTimeoutMs = 5000;

// 0 when connected, else the Winsock error.
int tryConnect(const addrinfo& address) {
    SOCKET socket = ::socket(address.ai_family, address.ai_socktype, address.ai_protocol);
    if (socket == INVALID_SOCKET) return WSAGetLastError();
    u_long nonBlocking = 1;
    // Non-blocking mode makes connect() return at once, so that select() can set the time limit
    // instead of the system.
    ioctlsocket(socket, FIONBIO, &nonBlocking);
    int error = 0;
    if (connect(socket, address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0) {
        error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK) {
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(socket, &writable);
            // Winsock reports a failed connect in the exception set, not the writable one; without
            // it a refusal would look like a time-out.
            FD_SET(socket, &failed);
            // Split into seconds and microseconds: 5000 ms gives 5 and 0.
            timeval limit{kProbeTimeoutMs / 1000, (kProbeTimeoutMs % 1000) * 1000};
            const int ready = select(0, nullptr, &writable, &failed, &limit);
            if (ready <= 0) {
                error = WSAETIMEDOUT;
            } else {
                int length = sizeof error;
                // Replaces WSAEWOULDBLOCK with the socket's final result, which is 0 if the
                // connection was made.
                error = 0;
                getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
            }
        }
    }
    closesocket(socket);
    return error;
}

}  // namespace

std::string connectFailureReason(const std::string& host, int port) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return "the network stack is not available";
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string reason;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        reason = "name not found";
    } else {
        int error = 0;
        // The limit applies per address, so two silent addresses can take 10 seconds. If none
        // accepts, the last address's error is the one reported.
        for (const addrinfo* address = found; address; address = address->ai_next) {
            error = tryConnect(*address);
            if (error == 0) break;
        }
        freeaddrinfo(found);
        switch (error) {
            case 0:
                reason = "the instrument accepts connections, but it could not be opened";
                break;
            case WSAECONNREFUSED:
                reason = "connection refused";
                break;
            case WSAETIMEDOUT:
                reason = "timed out";
                break;
            default:
                reason = "Winsock error " + std::to_string(error);
        }
    }
    // Balances the successful WSAStartup above; Winsock counts these calls in pairs.
    WSACleanup();
    return reason;
}

}  // namespace tarno_cli

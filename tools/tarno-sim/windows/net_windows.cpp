// The server's system calls on Winsock. A stop (Ctrl-C, Ctrl-Break, closing
// the console) sends a byte on a loopback socket pair that wait() polls
// beside the listener; the byte is never taken, so every later wait sees the
// stop too.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <string>

#include "../net.h"

namespace tarno_sim::net {

namespace {

// kNoSocket is -1, which converts to the same value as INVALID_SOCKET.
SOCKET toSocket(Socket socket) {
    return static_cast<SOCKET>(socket);
}

std::string winsockError(int code) {
    char text[256] = "";
    // Inserts are ignored because no arguments are passed for placeholders in the message. On
    // failure the length is 0, and the fallback text below is used.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
    std::string shown(text, length);
    // System messages end with a full stop and a line end: "No such host is known.\r\n" with code
    // 11001 becomes "No such host is known (11001)".
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r' || shown.back() == '.')) {
        shown.pop_back();
    }
    return (shown.empty() ? "Winsock error" : shown) + " (" + std::to_string(code) + ")";
}

// Winsock stays started for the life of the process.
bool startWinsock() {
    // A static local is initialised once even when threads race here, and a failure is remembered
    // like a success.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// Both stay INVALID_SOCKET until makeStopPair() has a complete pair. wait() polls the read end,
// the console handler sends on the write end. Sockets are used because WSAPoll accepts nothing
// else.
SOCKET stopReadEnd = INVALID_SOCKET;
SOCKET stopWriteEnd = INVALID_SOCKET;

// Connects the stop pair through a listener on 127.0.0.1 that is closed at
// once; the accepted end must be the peer of the connected one.
bool makeStopPair() {
    const SOCKET listener =
        WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (listener == INVALID_SOCKET) return false;
    // The port stays 0, so the system picks a free one; getsockname below writes it back into
    // address, where connect finds it.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    const bool listening = bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                           listen(listener, 1) == 0 &&
                           getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    SOCKET writeEnd =
        listening ? WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT)
                  : INVALID_SOCKET;
    // Connecting before accepting works on one thread, because the system completes the connection
    // in the listener's queue.
    const bool connected = writeEnd != INVALID_SOCKET &&
                           connect(writeEnd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    SOCKET readEnd = connected ? accept(listener, nullptr, nullptr) : INVALID_SOCKET;
    closesocket(listener);
    sockaddr_in peer{};
    sockaddr_in local{};
    int peerSize = sizeof peer;
    int localSize = sizeof local;
    // Another local program could have connected to the port first. If the write end has local
    // port 50001, the accepted end must show 50001 as its peer's port, with the same address.
    const bool paired = readEnd != INVALID_SOCKET &&
                        getpeername(readEnd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0 &&
                        getsockname(writeEnd, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 &&
                        peer.sin_port == local.sin_port && peer.sin_addr.s_addr == local.sin_addr.s_addr;
    if (!paired) {
        if (readEnd != INVALID_SOCKET) closesocket(readEnd);
        if (writeEnd != INVALID_SOCKET) closesocket(writeEnd);
        return false;
    }
    // Stored only when the pair is complete, so the other functions never see half of one.
    stopReadEnd = readEnd;
    stopWriteEnd = writeEnd;
    return true;
}

// Runs on a thread of its own that Windows starts for the event.
BOOL WINAPI onConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_SHUTDOWN_EVENT: {
            const char byte = 1;
            // Only wakes wait(); the server's own shutdown then runs on the thread that called it.
            send(stopWriteEnd, &byte, 1, 0);
            // TRUE marks the event as handled, so for Ctrl-C and Ctrl-Break the default handler
            // does not end the process.
            return TRUE;
        }
        default:
            // Passes other events on to the next handler.
            return FALSE;
    }
}

// An IPv6 address is put in brackets, ::1 as "[::1]", so that the port can follow after a colon.
// "?" and 0 stand for an address that cannot be shown.
std::string shownAddress(const sockaddr* address, int length, int& port) {
    char host[NI_MAXHOST] = "?";
    char service[NI_MAXSERV] = "0";
    getnameinfo(address, static_cast<socklen_t>(length), host, sizeof host, service, sizeof service,
                NI_NUMERICHOST | NI_NUMERICSERV);
    port = std::atoi(service);
    return address->sa_family == AF_INET6 ? "[" + std::string(host) + "]" : std::string(host);
}

}  // namespace

Listening listenOn(const std::string& address, int port, std::string& error) {
    // Comes first, because getaddrinfo and the socket calls fail until Winsock is started.
    if (!startWinsock()) {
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
        error = "name not found (" + winsockError(status) + ")";
        return {};
    }
    Listening listening;
    error = "no address to listen on";
    // Stops at the first address that works. Each failure overwrites error, so when none works the
    // caller gets the last one; after a success error may still hold an earlier failure, and only
    // the socket tells the outcome.
    for (const addrinfo* candidate = found; candidate && listening.socket == kNoSocket;
         candidate = candidate->ai_next) {
        // The flag keeps child processes from inheriting the listener, which would hold the port
        // open after the server closes it.
        const SOCKET listener = WSASocketW(candidate->ai_family, candidate->ai_socktype,
                                           candidate->ai_protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
        if (listener == INVALID_SOCKET) {
            error = winsockError(WSAGetLastError());
            continue;
        }
        // Windows' SO_REUSEADDR would let another program take the port over;
        // exclusive use keeps it ours.
        const BOOL yes = TRUE;
        setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
                   sizeof yes);
        if (bind(listener, candidate->ai_addr, static_cast<int>(candidate->ai_addrlen)) != 0 ||
            listen(listener, 64) != 0) {
            // Fetched before closesocket, which may replace the last error.
            error = winsockError(WSAGetLastError());
            closesocket(listener);
            continue;
        }
        sockaddr_storage local{};
        int length = sizeof local;
        // Reads back the real port, which the system chose if port was 0.
        getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length);
        listening.address = shownAddress(reinterpret_cast<sockaddr*>(&local), length, listening.port);
        listening.socket = static_cast<Socket>(listener);
    }
    freeaddrinfo(found);
    return listening;
}

void catchStopSignals() {
    // The order matters: the pair needs Winsock, and the handler needs the pair to send on. If
    // either is missing, no handler is installed and a console event keeps its default effect. A
    // second call returns at the first test.
    if (stopReadEnd != INVALID_SOCKET || !startWinsock() || !makeStopPair()) return;
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

Event wait(Socket listener, std::chrono::milliseconds limit) {
    WSAPOLLFD fds[2] = {{stopReadEnd, POLLRDNORM, 0}, {toSocket(listener), POLLRDNORM, 0}};
    const ULONG count = listener == kNoSocket ? 1 : 2;
    if (stopReadEnd == INVALID_SOCKET) {
        // No stop pair: only the listener, or a plain pause.
        if (count == 1) {
            // WSAPoll cannot serve as a timer without a valid socket, so the pause is a Sleep.
            Sleep(static_cast<DWORD>(limit.count()));
            return Event::Idle;
        }
        // Moves the listener into the first slot, the only one polled here.
        fds[0] = fds[1];
        const int ready = WSAPoll(fds, 1, static_cast<INT>(limit.count()));
        return ready > 0 && fds[0].revents != 0 ? Event::Client : Event::Idle;
    }
    if (WSAPoll(fds, count, static_cast<INT>(limit.count())) <= 0) return Event::Idle;
    // Tested before the listener, so a stop wins over waiting clients. Any event counts, so a
    // broken pair also reads as a stop.
    if (fds[0].revents != 0) return Event::Stop;
    // An error on the listener counts as a client too; acceptClient() then returns the reason.
    return count == 2 && fds[1].revents != 0 ? Event::Client : Event::Idle;
}

Socket acceptClient(Socket listener, std::string& error, bool& exhausted) {
    const SOCKET client = accept(toSocket(listener), nullptr, nullptr);
    if (client != INVALID_SOCKET) return static_cast<Socket>(client);
    const int code = WSAGetLastError();
    // Out of socket descriptors or out of buffer space. Written only on failure, so the caller
    // sets it to false beforehand.
    exhausted = code == WSAEMFILE || code == WSAENOBUFS;
    error = winsockError(code);
    return kNoSocket;
}

long receive(Socket socket, char* buffer, size_t capacity) {
    // recv takes an int, so a larger capacity is cut to 1 << 30 bytes; the caller gets fewer bytes
    // than it has room for, which a stream may do at any time.
    const int chunk = capacity > 1u << 30 ? 1 << 30 : static_cast<int>(capacity);
    const int count = recv(toSocket(socket), buffer, chunk, 0);
    return count == SOCKET_ERROR ? -1 : count;
}

bool sendAll(Socket socket, const char* data, size_t size) {
    for (size_t sent = 0; sent < size;) {
        const size_t left = size - sent;
        // The count is an int here as well: 2.5 GiB goes out in pieces of at most 1 GiB, and each
        // round moves on by what send really took. A size of 0 returns true without a call.
        const int chunk = left > 1u << 30 ? 1 << 30 : static_cast<int>(left);
        const int count = send(toSocket(socket), data + sent, chunk, 0);
        if (count == SOCKET_ERROR) return false;
        sent += static_cast<size_t>(count);
    }
    return true;
}

void shutdownBoth(Socket socket) {
    // Leaves the handle valid for threads still using it; closeSocket() is what releases it.
    shutdown(toSocket(socket), SD_BOTH);
}

void shutdownSending(Socket socket) {
    // Receiving goes on, so data the client still sends can be read.
    shutdown(toSocket(socket), SD_SEND);
}

void closeSocket(Socket socket) {
    closesocket(toSocket(socket));
}

}  // namespace tarno_sim::net

// The server's system calls on Winsock. A stop (Ctrl-C, Ctrl-Break, closing
// the console) sends a byte on a loopback socket pair that
// waitForStopOrClient polls beside the listener; the byte is never taken, so
// every later wait sees the stop too.

#include <winsock2.h>
#include <ws2tcpip.h>

#include "../server_calls.h"
#include "windows/wake_pair_windows.h"

namespace tarno_sim::net::calls {

namespace {

SOCKET toSocket(Socket socket) {
    return static_cast<SOCKET>(socket);
}

// Never destroyed: the console's thread may still wake it while the process
// ends.
tarno::WakePair& stops = *new tarno::WakePair;

// Runs on a thread of its own that Windows starts for the event.
BOOL WINAPI onConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            stops.wake();
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

Socket listenAt(const addrinfo& address, int backlog, int& code) {
    const SOCKET listener = WSASocketW(address.ai_family, address.ai_socktype, address.ai_protocol, nullptr,
                                       0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (listener == INVALID_SOCKET) {
        code = WSAGetLastError();
        return kNoSocket;
    }
    // Windows' SO_REUSEADDR would let another program take the port over;
    // exclusive use keeps it ours.
    const BOOL yes = TRUE;
    setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
    if (bind(listener, address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0 ||
        listen(listener, backlog) != 0) {
        code = WSAGetLastError();
        closesocket(listener);
        return kNoSocket;
    }
    return static_cast<Socket>(listener);
}

Socket accept(Socket listener, int& code) {
    const SOCKET client = ::accept(toSocket(listener), nullptr, nullptr);
    if (client == INVALID_SOCKET) {
        code = WSAGetLastError();
        return kNoSocket;
    }
    return static_cast<Socket>(client);
}

bool isExhaustion(int code) {
    return code == WSAEMFILE || code == WSAENOBUFS;
}

std::string errorText(int code) {
    char text[256] = "";
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
    return withCode(std::string(text, length), "Winsock error", code);
}

std::string resolverErrorText(int status) {
    return errorText(status);
}

void lingerNot(Socket socket) {
    const linger none{1, 0};
    setsockopt(toSocket(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&none), sizeof none);
}

void catchStops() {
    if (stops.valid() || !stops.open()) return;
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

Readiness waitForStopOrClient(Socket listener, std::chrono::milliseconds limit) {
    const INT milliseconds = static_cast<INT>(limit.count());
    if (!stops.valid()) {
        // No stop pair: only the listener, or a plain pause.
        if (listener == kNoSocket) {
            Sleep(static_cast<DWORD>(milliseconds));
            return {};
        }
        WSAPOLLFD client{toSocket(listener), POLLRDNORM, 0};
        return {false, WSAPoll(&client, 1, milliseconds) > 0 && client.revents != 0};
    }
    WSAPOLLFD fds[2] = {{stops.readEnd(), POLLRDNORM, 0}, {toSocket(listener), POLLRDNORM, 0}};
    const ULONG count = listener == kNoSocket ? 1 : 2;
    if (WSAPoll(fds, count, milliseconds) <= 0) return {};
    return {fds[0].revents != 0, count == 2 && fds[1].revents != 0};
}

const char* stopsHelp() {
    return "Ctrl-C, Ctrl-Break, closing its console window or shutdown";
}

}  // namespace tarno_sim::net::calls

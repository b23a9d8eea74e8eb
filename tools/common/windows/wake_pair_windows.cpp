// The loopback wake-up pair, connected through a listener that is closed at
// once.

#include "windows/wake_pair_windows.h"

#include <ws2tcpip.h>

namespace tarno {

namespace {

// Both ends need this: on a blocking socket, drain() would hang once the buffer is empty and
// wake() once it is full.
bool makeNonBlocking(SOCKET s) {
    u_long on = 1;
    return ioctlsocket(s, FIONBIO, &on) == 0;
}

SOCKET loopbackStream() {
    // The flag keeps child processes from inheriting the handle, which would hold the connection
    // open after this process closes it.
    return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}

// The two ends belong together when the address and port the accepted socket sees as its peer are
// the ones the connecting socket has locally.
bool arePeers(SOCKET accepted, SOCKET connected) {
    sockaddr_in peer{};
    sockaddr_in local{};
    int peerSize = sizeof peer;
    int localSize = sizeof local;
    return getpeername(accepted, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0 &&
           getsockname(connected, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 &&
           peer.sin_port == local.sin_port && peer.sin_addr.s_addr == local.sin_addr.s_addr;
}

// Resetting the handle makes a repeated call harmless, so close() can run after a failed open()
// and again in the destructor.
void closeIfOpen(SOCKET& s) {
    if (s != INVALID_SOCKET) closesocket(s);
    s = INVALID_SOCKET;
}

}  // namespace

bool WakePair::open() {
    if (valid()) return true;
    const SOCKET listener = loopbackStream();
    if (listener == INVALID_SOCKET) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    // The zeroed address asks for port 0, so the system picks a free one; getsockname writes it
    // back for the connect below.
    bool ok = ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(listener, 1) == 0 &&
              getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    writeEnd_ = ok ? loopbackStream() : INVALID_SOCKET;
    // This connect still blocks, yet one thread can do both sides: the listener's backlog
    // completes the connection before accept is called.
    ok = writeEnd_ != INVALID_SOCKET &&
         ::connect(writeEnd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    readEnd_ = ok ? ::accept(listener, nullptr, nullptr) : INVALID_SOCKET;
    closesocket(listener);
    // Another local program could have connected first: the accepted end must
    // be the peer of the write end.
    if (readEnd_ != INVALID_SOCKET && !arePeers(readEnd_, writeEnd_)) closeIfOpen(readEnd_);
    const BOOL on = TRUE;
    // Without TCP_NODELAY a lone wake-up byte could be held back while earlier data is
    // unacknowledged.
    ok = readEnd_ != INVALID_SOCKET && makeNonBlocking(readEnd_) && makeNonBlocking(writeEnd_) &&
         setsockopt(writeEnd_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on) == 0;
    if (!ok) close();
    return ok;
}

void WakePair::wake() {
    if (!valid()) return;
    const char byte = 1;
    ::send(writeEnd_, &byte, 1, 0);
}

void WakePair::drain() {
    char bytes[64];
    // Several wake-ups merge into one drain: 70 pending bytes are read as at most 64 at a time
    // until recv finds none and returns an error.
    while (valid() && ::recv(readEnd_, bytes, sizeof bytes, 0) > 0) {
    }
}

void WakePair::close() {
    closeIfOpen(readEnd_);
    closeIfOpen(writeEnd_);
}

}  // namespace tarno

/*
 * Implements the functions of net.h directly on POSIX sockets. listenOn() makes the listener,
 * wait() polls it beside the read end of a pipe, and acceptClient() takes the client whose socket
 * the stream functions then use. The signal handler writes to that pipe, and the byte is never
 * read, so once a stop has come every later poll finds it. catchStopSignals() has to run before a
 * signal can end wait().
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "../net.h"

namespace tarno_sim::net {

namespace {

// Stays -1 until catchStopSignals() makes the pipe; poll skips negative descriptors, so wait()
// works without it.
int stopPipe[2] = {-1, -1};

// Only calls write, which is allowed inside a signal handler. The result is dropped: if the pipe
// is full, a byte that wakes wait() is already in it.
void onStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(stopPipe[1], &byte, 1);
}

int fd(Socket socket) {
    return static_cast<int>(socket);
}

// For ::1 this gives "[::1]", so that a port can follow after a colon.
std::string shownAddress(const sockaddr* address, socklen_t length, int& port) {
    char host[NI_MAXHOST] = "?";
    char service[NI_MAXSERV] = "0";
    getnameinfo(address, length, host, sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV);
    port = std::atoi(service);
    return address->sa_family == AF_INET6 ? "[" + std::string(host) + "]" : std::string(host);
}

}  // namespace

Listening listenOn(const std::string& address, int port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    // The status is getaddrinfo's own code, not an errno, so gai_strerror puts it into words.
    const int status = getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (status != 0) {
        error = std::string("name not found (") + gai_strerror(status) + ")";
        return {};
    }
    Listening listening;
    error = "no address to listen on";
    for (const addrinfo* candidate = found; candidate && listening.socket == kNoSocket;
         candidate = candidate->ai_next) {
        const int listener = socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC, 0);
        if (listener < 0) {
            error = std::strerror(errno);
            continue;
        }
        const int yes = 1;
        // Lets a restarted server bind its port while old connections on it are still in
        // TIME_WAIT.
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (bind(listener, candidate->ai_addr, candidate->ai_addrlen) != 0 || listen(listener, 64) != 0) {
            // Read before close, which may change errno.
            error = std::strerror(errno);
            close(listener);
            continue;
        }
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        // Asks the system for the bound address, because port 0 leaves the choice of port to it.
        getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length);
        listening.address = shownAddress(reinterpret_cast<sockaddr*>(&local), length, listening.port);
        listening.socket = listener;
    }
    freeaddrinfo(found);
    return listening;
}

void catchStopSignals() {
    // A second call keeps the pipe it has. If no pipe can be made, the handlers are not installed
    // and the signals keep their earlier effect. Non-blocking, so that the handler can never hang
    // on a full pipe.
    if (stopPipe[0] < 0 && pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

Event wait(Socket listener, std::chrono::milliseconds limit) {
    pollfd fds[2] = {{stopPipe[0], POLLIN, 0}, {fd(listener), POLLIN, 0}};
    const nfds_t count = listener == kNoSocket ? 1 : 2;
    // A signal that interrupts poll also ends up here as Idle; its byte is in the pipe, so the
    // next call returns Stop.
    if (poll(fds, count, static_cast<int>(limit.count())) <= 0) return Event::Idle;
    // Checked before the listener, so a steady run of clients cannot hold up a stop.
    if (fds[0].revents & POLLIN) return Event::Stop;
    return count == 2 && (fds[1].revents & POLLIN) ? Event::Client : Event::Idle;
}

Socket acceptClient(Socket listener, std::string& error, bool& exhausted) {
    const int client = accept4(fd(listener), nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) return client;
    const int code = errno;
    // Descriptors of the process, descriptors of the whole system, then memory. Left untouched on
    // success.
    exhausted = code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM;
    error = std::strerror(code);
    return kNoSocket;
}

long receive(Socket socket, char* buffer, size_t capacity) {
    while (true) {
        const ssize_t count = recv(fd(socket), buffer, capacity, 0);
        if (count >= 0) return static_cast<long>(count);
        // The stop handler is installed without SA_RESTART, so a signal can interrupt the call
        // with nothing received.
        if (errno != EINTR) return -1;
    }
}

bool sendAll(Socket socket, const char* data, size_t size) {
    for (size_t sent = 0; sent < size;) {
        // send may take only a part: of 100 bytes it may take 60, and the next round sends 40 from
        // offset 60. MSG_NOSIGNAL turns a closed connection into an error instead of SIGPIPE.
        const ssize_t count = send(fd(socket), data + sent, size - sent, MSG_NOSIGNAL);
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        sent += static_cast<size_t>(count);
    }
    return true;
}

void shutdownBoth(Socket socket) {
    // Keeps the descriptor open, so its number cannot be reused while another thread is still in a
    // call on it.
    shutdown(fd(socket), SHUT_RDWR);
}

void shutdownSending(Socket socket) {
    shutdown(fd(socket), SHUT_WR);
}

void closeSocket(Socket socket) {
    close(fd(socket));
}

}  // namespace tarno_sim::net

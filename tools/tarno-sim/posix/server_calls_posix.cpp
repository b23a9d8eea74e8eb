// The server's system calls on POSIX. A stop signal writes a byte to a pipe
// that waitForStopOrClient polls beside the listener.

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "../server_calls.h"

namespace tarno_sim::net::calls {

namespace {

// While the pair is -1 no pipe exists: catchStops tests for that, and poll passes over a negative
// descriptor, so waiting still works but reports no stop.
int stopPipe[2] = {-1, -1};

// The byte is never read back, so after one stop each later wait reports it at once. A write
// refused by a full pipe loses nothing, as the unread bytes already tell of the stop.
void onStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(stopPipe[1], &byte, 1);
}

int fd(Socket socket) {
    return static_cast<int>(socket);
}

}  // namespace

Socket listenAt(const addrinfo& address, int backlog, int& code) {
    const int listener = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        code = errno;
        return kNoSocket;
    }
    const int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(listener, address.ai_addr, address.ai_addrlen) != 0 || listen(listener, backlog) != 0) {
        // Taken before close, which may overwrite errno.
        code = errno;
        close(listener);
        return kNoSocket;
    }
    return listener;
}

Socket accept(Socket listener, int& code) {
    const int client = accept4(fd(listener), nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
        code = errno;
        return kNoSocket;
    }
    return client;
}

bool isExhaustion(int code) {
    return code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM;
}

std::string errorText(int code) {
    return std::strerror(code);
}

std::string resolverErrorText(int status) {
    return gai_strerror(status);
}

void lingerNot(Socket socket) {
    // Linger on with zero seconds makes close drop unsent data and send RST.
    const linger none{1, 0};
    setsockopt(fd(socket), SOL_SOCKET, SO_LINGER, &none, sizeof none);
}

void catchStops() {
    // A second call reuses the pipe. If none can be made, the signals keep their default effect
    // and still end the program.
    if (stopPipe[0] < 0 && pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

Readiness waitForStopOrClient(Socket listener, std::chrono::milliseconds limit) {
    pollfd fds[2] = {{stopPipe[0], POLLIN, 0}, {fd(listener), POLLIN, 0}};
    const nfds_t count = listener == kNoSocket ? 1 : 2;
    // A signal that breaks into poll gives -1 and so neither flag; its byte stays in the pipe for
    // the next call to find.
    if (poll(fds, count, static_cast<int>(limit.count())) <= 0) return {};
    return {(fds[0].revents & POLLIN) != 0, count == 2 && (fds[1].revents & POLLIN) != 0};
}

const char* stopsHelp() {
    return "SIGINT (Ctrl-C) or SIGTERM";
}

}  // namespace tarno_sim::net::calls

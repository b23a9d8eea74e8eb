#include "bridge.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace tarno_sim {

Bridge::Bridge(int socket) : socket_(socket) {
    inbound_ = std::thread([this] { clientToInstrument(); });
    try {
        outbound_ = std::thread([this] { instrumentToClient(); });
    } catch (...) {
        stopping_.store(true);
        shutdown(socket_, SHUT_RDWR);
        inbound_.join();
        close(socket_);
        throw;
    }
}

Bridge::~Bridge() {
    stopping_.store(true);
    shutdown(socket_, SHUT_RDWR);  // releases the blocked receive
    instrument_.release_readers();
    inbound_.join();
    outbound_.join();
    close(socket_);
}

void Bridge::clientToInstrument() {
    char buffer[1024];
    while (!stopping_.load()) {
        const ssize_t count = recv(socket_, buffer, sizeof buffer, 0);
        if (count > 0) {
            instrument_.write(buffer, static_cast<int32_t>(count));
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    finished_.store(true);
    instrument_.release_readers();
}

void Bridge::instrumentToClient() {
    char buffer[1024];
    while (!stopping_.load() && !finished_.load()) {
        if (!instrument_.wait_for_output(std::chrono::milliseconds(100))) continue;
        const int32_t count = instrument_.read(buffer, sizeof buffer);
        for (int32_t sent = 0; sent < count;) {
            const ssize_t result =
                send(socket_, buffer + sent, static_cast<size_t>(count - sent), MSG_NOSIGNAL);
            if (result < 0) {
                if (errno == EINTR) continue;
                finished_.store(true);
                return;
            }
            sent += static_cast<int32_t>(result);
        }
    }
}

}  // namespace tarno_sim

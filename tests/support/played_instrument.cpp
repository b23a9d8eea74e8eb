/*
 * Plays one end of a TCP conversation from the calling thread: a listener takes one connection at
 * a time, and later calls write to it or read from it. Received bytes collect in pending_, from
 * which whole lines are cut, so one read may bring half a line or several. accept() has to succeed
 * before anything is exchanged; once close() or reset() has given the connection up, accept() can
 * take another.
 */
#include "support/played_instrument.h"

#include <thread>

#include "transport/net_platform.h"

namespace tarno::test {

using Clock = std::chrono::steady_clock;

PlayedInstrument::NetworkStack::NetworkStack() : started(net::startup() == 0) {}

PlayedInstrument::NetworkStack::~NetworkStack() {
    // Balances only a startup that succeeded.
    if (started) net::cleanup();
}

PlayedInstrument::PlayedInstrument() : connection_(net::kInvalidSocket) {}

PlayedInstrument::~PlayedInstrument() {
    close();
}

bool PlayedInstrument::accept() {
    if (connection_ != net::kInvalidSocket) return false;
    if (listener_.waitForClient() != LoopbackListener::Event::Readable) return false;
    connection_ = listener_.accept();
    if (connection_ == net::kInvalidSocket) return false;
    net::setNoDelay(connection_);
    return true;
}

bool PlayedInstrument::send(const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        const int32_t result =
            net::sendSome(connection_, bytes.data() + sent, static_cast<int32_t>(bytes.size() - sent));
        if (result <= 0) return false;
        sent += static_cast<size_t>(result);
    }
    return true;
}

bool PlayedInstrument::sendPieces(const std::vector<std::string>& pieces, Duration pause) {
    for (size_t i = 0; i < pieces.size(); ++i) {
        // The pause falls only between pieces: three pieces at 50 ms take about 100 ms.
        if (i > 0) std::this_thread::sleep_for(pause);
        if (!send(pieces[i])) return false;
    }
    return true;
}

bool PlayedInstrument::receive(Duration timeout) {
    if (connection_ == net::kInvalidSocket ||
        listener_.waitReadable(connection_, timeout) != LoopbackListener::Event::Readable) {
        return false;
    }
    char block[4096];
    const int32_t count = net::receiveSome(connection_, block, sizeof block);
    if (count <= 0) return false;
    pending_.append(block, static_cast<size_t>(count));
    return true;
}

std::optional<std::string> PlayedInstrument::nextLine(Duration timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (true) {
        const size_t end = pending_.find("\r\n");
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 2);
            return line;
        }
        // Rounded up, so that a remaining 0.4 ms becomes a wait of 1 ms instead of counting as
        // expired. Lines already in pending_ are returned even with a timeout of zero.
        const auto left = std::chrono::ceil<Duration>(deadline - Clock::now());
        if (left.count() <= 0 || !receive(left)) return std::nullopt;
    }
}

bool PlayedInstrument::quietFor(Duration duration) {
    const size_t before = pending_.size();
    // Bytes that arrive here stay in pending_ for nextLine(). Bytes buffered earlier do not count
    // as noise, and a connection that ended counts as quiet.
    return !receive(duration) && pending_.size() == before;
}

void PlayedInstrument::close() {
    if (connection_ == net::kInvalidSocket) return;
    net::closeSocket(connection_);
    connection_ = net::kInvalidSocket;
}

void PlayedInstrument::reset() {
    if (connection_ != net::kInvalidSocket) LoopbackListener::resetOnClose(connection_);
    close();
}

}  // namespace tarno::test

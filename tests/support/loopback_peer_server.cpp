/*
 * Serves one connection at a time on a single thread: accept, play the owner's script, close, then
 * accept again. Received bytes go to the owner's onReceived, whose answer says what to send back
 * and whether to end the connection. Stop and close requests come from outside that thread: each
 * sets its flag first and then calls wake(), which ends socket waits and timed pauses alike. An
 * early return from any step of the script leads to endConnection, so an accepted socket is closed
 * and reported once.
 */
#include "support/loopback_peer_server.h"

#include <algorithm>

namespace tarno::test {

namespace {

// A send may take only part of the bytes, so this loops until all are gone. The 1 << 20 cap keeps
// each size within int32_t: 3,000,000 bytes go out as 1,048,576, 1,048,576 and 902,848 if each
// send is taken whole.
bool sendAll(LoopbackListener::Socket connection, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        const int32_t chunk = static_cast<int32_t>(std::min<size_t>(bytes.size() - sent, 1 << 20));
        const int32_t result = net::sendSome(connection, bytes.data() + sent, chunk);
        if (result <= 0) return false;
        sent += static_cast<size_t>(result);
    }
    return true;
}

}  // namespace

LoopbackPeer::Server::NetworkStack::NetworkStack() : started(net::startup() == 0) {}

LoopbackPeer::Server::NetworkStack::~NetworkStack() {
    if (started) net::cleanup();
}

LoopbackPeer::Server::Server(LoopbackPeer& owner) : owner_(owner) {
    thread_ = std::thread([this] { serve(); });
}

LoopbackPeer::Server::~Server() {
    // The flag goes up before the wake-up, or the thread could wake, find nothing to do and wait
    // again without limit, and join() would hang.
    stopping_.store(true);
    wake();
    thread_.join();
}

void LoopbackPeer::Server::closeConnection() {
    closeRequested_.store(true);
    wake();
}

void LoopbackPeer::Server::wake() {
    {
        // Counting under the mutex keeps a request from slipping in between interrupted()'s check
        // and its sleep, where the notification would be lost.
        std::lock_guard<std::mutex> lock(mutex_);
        requests_++;
    }
    changed_.notify_all();
    listener_.wake();
}

bool LoopbackPeer::Server::interrupted(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t seen = requests_;
    changed_.wait_for(lock, duration, [&] { return requests_ != seen || stopping_.load(); });
    // The flags decide the result, not how the wait ended, so a request made before the call
    // counts too.
    return cancelled();
}

void LoopbackPeer::Server::serve() {
    while (!stopping_.load()) {
        const LoopbackListener::Event event = listener_.waitForClient();
        if (event == LoopbackListener::Event::Failed) return;
        if (event != LoopbackListener::Event::Readable) continue;
        const Socket connection = listener_.accept();
        if (connection == net::kInvalidSocket) continue;
        // Drops a close request left from before this connection. It must precede onAccepted(), or
        // a request made once the owner knows of the connection could be wiped out.
        closeRequested_.store(false);
        owner_.onAccepted();
        serveConnection(connection);
        endConnection(connection);
    }
}

void LoopbackPeer::Server::serveConnection(Socket connection) {
    const PeerScript& script = owner_.script();
    // Whatever arrives meanwhile waits in the socket; only a stop or close
    // request cuts the delay short.
    if (script.greetingDelay.count() > 0 && interrupted(script.greetingDelay)) return;
    if (script.greetingDrip.count() == 0) {
        if (!sendAll(connection, script.greeting)) return;
    } else {
        for (char byte : script.greeting) {
            // A pause follows the last byte too: a 4-byte greeting dripped at 100 ms takes about
            // 400 ms.
            if (!sendAll(connection, std::string(1, byte)) || interrupted(script.greetingDrip)) return;
        }
    }
    // With a zero delay interrupted() only checks for a pending request.
    if (!script.greetingRest.empty() &&
        (interrupted(script.greetingRestDelay) || !sendAll(connection, script.greetingRest))) {
        return;
    }
    if (script.greetingEvery.count() > 0 && !repeatGreeting(connection, script)) return;
    if (script.readDelay.count() > 0 && interrupted(script.readDelay)) return;
    char block[4096];
    bool flooded = false;
    while (!cancelled()) {
        const LoopbackListener::Event event = listener_.waitReadable(connection);
        if (event == LoopbackListener::Event::Failed) return;
        if (event != LoopbackListener::Event::Readable) continue;
        const int32_t count = net::receiveSome(connection, block, sizeof block);
        // Zero is the other side's orderly end, a negative count a failure.
        if (count <= 0) return;
        const Answer answer = owner_.onReceived(block, static_cast<size_t>(count));
        if (!answer.reply.empty() && !sendAnswer(connection, script, answer.reply, !flooded)) return;
        // An empty reply leaves this false, so the flood waits for the first answer that has
        // bytes.
        flooded = flooded || !answer.reply.empty();
        if (answer.close) return;
    }
}

// Sends the greeting every greetingEvery until the connection has bytes to
// read; false on a stop, close request or failure.
bool LoopbackPeer::Server::repeatGreeting(Socket connection, const PeerScript& script) {
    while (true) {
        switch (listener_.waitReadable(connection, script.greetingEvery)) {
            case LoopbackListener::Event::Readable:
                // The bytes stay in the socket for serveConnection to receive.
                return true;
            case LoopbackListener::Event::TimedOut:
                if (!sendAll(connection, script.greeting)) return false;
                break;
            default:
                return false;
        }
    }
}

// The flood (before the connection's first answer), then the answer (dripped
// when the script says so). A stop or close request cuts either short.
bool LoopbackPeer::Server::sendAnswer(Socket connection, const PeerScript& script, const std::string& reply,
                                      bool first) {
    if (first && script.floodBytes > 0) {
        // Lines go out one send each, without coalescing, so that each can
        // arrive on its own.
        if (script.floodLines) net::setNoDelay(connection);
        const size_t piece = script.floodLines ? kFloodLineBytes : 64 * 1024;
        std::string block(piece, script.floodByte);
        if (script.floodLines) block.replace(piece - 2, 2, "\r\n");
        // Without floodLines, 100,000 bytes go out as 65,536 and then 34,464.
        for (size_t sent = 0; sent < script.floodBytes; sent += block.size()) {
            if (cancelled()) return false;
            const size_t size = std::min(block.size(), script.floodBytes - sent);
            if (!sendAll(connection, block.substr(0, size))) return false;
        }
    }
    if (script.dripInterval.count() == 0) return sendAll(connection, reply);
    for (char byte : reply) {
        if (!sendAll(connection, std::string(1, byte))) return false;
        if (interrupted(script.dripInterval)) return false;
    }
    return true;
}

void LoopbackPeer::Server::endConnection(Socket connection) {
    // Must come before the close, which is when the option takes effect.
    if (owner_.script().resetOnClose) LoopbackListener::resetOnClose(connection);
    net::closeSocket(connection);
    owner_.onEnded();
}

}  // namespace tarno::test

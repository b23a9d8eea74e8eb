/*
 * Keeps the record of what a scripted TCP peer has received and turns complete lines into answers,
 * while the nested Server does the socket work on its own thread. That thread reports through
 * onAccepted, onReceived and onEnded, which update the counters and buffers under mutex_ and then
 * notify changed_. Test threads read copies under the same lock, or block in waitUntil until a
 * count is reached.
 */
#include "support/loopback_peer.h"

#include "support/loopback_peer_server.h"

namespace tarno::test {

LoopbackPeer::LoopbackPeer() : LoopbackPeer(Script{}) {}

LoopbackPeer::LoopbackPeer(Script script) : script_(std::move(script)) {
    // Created in the body, once the other members exist, because the Server starts its thread at
    // once and that thread calls back into this object.
    server_ = std::make_unique<Server>(*this);
}

LoopbackPeer::~LoopbackPeer() {
    server_.reset();
}

LoopbackPeer::Responder LoopbackPeer::answerEvery(std::string reply) {
    return [reply = std::move(reply)](const std::string&) { return reply; };
}

uint16_t LoopbackPeer::port() const {
    return server_->port();
}

std::string LoopbackPeer::received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

std::vector<std::string> LoopbackPeer::lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

size_t LoopbackPeer::connectionsAccepted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return accepted_;
}

size_t LoopbackPeer::connectionsEnded() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_;
}

template <class Ready>
bool LoopbackPeer::waitUntil(Timeout timeout, Ready ready) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested before sleeping, so a count already reached returns at once. Counts
    // run from construction, so waiting for one more line means asking for a higher total.
    return changed_.wait_for(lock, timeout, ready);
}

bool LoopbackPeer::waitForBytes(size_t count, Timeout timeout) {
    return waitUntil(timeout, [&] { return received_.size() >= count; });
}

bool LoopbackPeer::waitForLines(size_t count, Timeout timeout) {
    return waitUntil(timeout, [&] { return lines_.size() >= count; });
}

bool LoopbackPeer::waitForConnections(size_t count, Timeout timeout) {
    return waitUntil(timeout, [&] { return accepted_ >= count; });
}

bool LoopbackPeer::waitForConnectionsEnded(size_t count, Timeout timeout) {
    return waitUntil(timeout, [&] { return ended_ >= count; });
}

void LoopbackPeer::closeConnection() {
    server_->closeConnection();
}

void LoopbackPeer::onAccepted() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++accepted_;
        // Half a line left by the previous connection must not become the start of this one's
        // first line.
        partialLine_.clear();
        linesThisConnection_ = 0;
    }
    changed_.notify_all();
}

LoopbackPeer::Answer LoopbackPeer::onReceived(const char* data, size_t size) {
    std::vector<std::string> newLines;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.append(data, size);
        partialLine_.append(data, size);
        size_t end;
        // A line end may be split between two receives: "AB\r" yields nothing, then "\nCD"
        // completes "AB" and leaves "CD" for later.
        while ((end = partialLine_.find("\r\n")) != std::string::npos) {
            newLines.push_back(partialLine_.substr(0, end));
            partialLine_.erase(0, end + 2);
        }
        // Lines are recorded before they are answered, so waitForLines can return while the reply
        // is still unsent.
        lines_.insert(lines_.end(), newLines.begin(), newLines.end());
    }
    changed_.notify_all();

    // The responder runs without the lock, so it may do as it pleases.
    Answer answer;
    for (const std::string& line : newLines) {
        if (script_.respond) answer.reply += script_.respond(line);
        std::lock_guard<std::mutex> lock(mutex_);
        // With closeAfterLines at 2 and three lines in one block, the first two are answered and
        // the third stays in lines_ without an answer.
        if (script_.closeAfterLines != 0 && ++linesThisConnection_ >= script_.closeAfterLines) {
            answer.close = true;
            break;
        }
    }
    return answer;
}

void LoopbackPeer::onEnded() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++ended_;
    }
    changed_.notify_all();
}

}  // namespace tarno::test

#pragma once

// The platform part of LoopbackPeer: a listening socket on 127.0.0.1 and the
// thread that serves its connections, reporting to the peer's on* calls.

#include <cstdint>
#include <memory>

#include "support/loopback_peer.h"

namespace tarno::test {

class LoopbackPeer::Server {
public:
    // Listens on an ephemeral port and starts serving; throws
    // std::runtime_error when the system refuses.
    static std::unique_ptr<Server> start(LoopbackPeer& owner);
    // Stops serving, joins the thread and closes every socket.
    virtual ~Server() = default;

    virtual uint16_t port() const = 0;
    virtual void closeConnection() = 0;

protected:
    using Answer = LoopbackPeer::Answer;

    // Reach into the owner for the platform part.
    static const PeerScript& script(const LoopbackPeer& owner) { return owner.script(); }
    static void onAccepted(LoopbackPeer& owner) { owner.onAccepted(); }
    static Answer onReceived(LoopbackPeer& owner, const char* data, size_t size) {
        return owner.onReceived(data, size);
    }
    static void onEnded(LoopbackPeer& owner) { owner.onEnded(); }
};

}  // namespace tarno::test

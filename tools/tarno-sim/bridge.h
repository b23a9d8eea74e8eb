#pragma once

// One TCP connection served by its own simulated instrument: bytes from the
// client go to the simulator, its replies go back to the client.

#include <atomic>
#include <memory>
#include <thread>

#include "simulator/simulator.h"

namespace tarno_sim {

class Bridge {
public:
    // Takes ownership of the connected socket.
    explicit Bridge(int socket);
    ~Bridge();  // stops both directions, joins, closes the socket
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // True once the client has gone.
    bool finished() const { return finished_.load(); }

private:
    void clientToInstrument();
    void instrumentToClient();

    int socket_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> finished_{false};
    tarno::simulator instrument_;
    std::thread inbound_;
    std::thread outbound_;
};

}  // namespace tarno_sim

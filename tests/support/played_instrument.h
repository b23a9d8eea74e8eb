#pragma once

// An instrument played by the test itself, step by step, over a real
// loopback connection: the test accepts the library's connection, reads the
// lines the library writes, and sends each answer in the pieces it chooses,
// when it chooses.
//
//   PlayedInstrument instrument;
//   TARNO_HANDLE h = TARNO_open_socket("127.0.0.1", instrument.port());
//   ASSERT_TRUE(instrument.accept());
//   auto call = std::async(std::launch::async, [h] { return TARNO_Idle(h); });
//   EXPECT_EQ(instrument.nextLine(), "MEASure:IDLE");
//   instrument.send("OK\r\n");

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/loopback_listener.h"

namespace tarno::test {

class PlayedInstrument {
public:
    using Duration = std::chrono::milliseconds;

    // Listens on an ephemeral port of 127.0.0.1.
    PlayedInstrument();
    // Closes the connection and the listener.
    ~PlayedInstrument();
    PlayedInstrument(const PlayedInstrument&) = delete;
    PlayedInstrument& operator=(const PlayedInstrument&) = delete;

    uint16_t port() const { return listener_.port(); }

    // Takes the library's connection, once the library has connected (its
    // open has returned a handle).
    bool accept();
    // One send of all the bytes, leaving at once (no coalescing).
    bool send(const std::string& bytes);
    // Each piece in a send of its own, pause apart, so that each reaches
    // the library in a read of its own.
    bool sendPieces(const std::vector<std::string>& pieces, Duration pause = Duration(50));

    // The next line the library wrote, without its CR LF; nothing when none
    // came within timeout or the connection ended.
    std::optional<std::string> nextLine(Duration timeout = std::chrono::seconds(5));
    // True when no byte comes from the library within duration.
    bool quietFor(Duration duration);

    // Ends the connection in order (FIN), or with a reset (RST).
    void close();
    void reset();

private:
    // Receives what the connection holds within timeout; false when nothing
    // came.
    bool receive(Duration timeout);

    struct NetworkStack {
        NetworkStack();
        ~NetworkStack();
        bool started;
    };
    NetworkStack network_;
    LoopbackListener listener_;
    LoopbackListener::Socket connection_;
    std::string pending_;  // bytes received, not yet returned as lines
};

}  // namespace tarno::test

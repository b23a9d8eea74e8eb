#pragma once

// A scripted TCP server on 127.0.0.1 for tests and benchmarks that need a real
// socket peer. It listens on an ephemeral port, serves one connection at a
// time on a thread of its own (accepting the next one when a connection
// ends), frames what it receives into CR LF lines, answers each line as the
// script says and records every byte. The destructor stops and joins the
// thread and closes every socket.
//
//   PeerScript script;
//   script.respond = LoopbackPeer::answerEvery("OK\r\n");
//   LoopbackPeer peer(script);
//   TARNO_HANDLE h = TARNO_open_socket("127.0.0.1", peer.port());

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarno::test {

// The length of each flood line with its CR LF.
inline constexpr size_t kFloodLineBytes = 1024;

// What a LoopbackPeer does on each connection.
struct PeerScript {
    // Sent once a connection is accepted, after greetingDelay; and again
    // every greetingEvery (0 = once) until the first bytes arrive.
    std::string greeting;
    std::chrono::milliseconds greetingDelay{0};
    std::chrono::milliseconds greetingEvery{0};
    // Sends the first greeting one byte at a time, this far apart (0 = at
    // once); then greetingRest, greetingRestDelay later.
    std::chrono::milliseconds greetingDrip{0};
    std::string greetingRest;
    std::chrono::milliseconds greetingRestDelay{0};
    // Reads nothing for this long after the greeting, as an instrument that
    // has stopped reading.
    std::chrono::milliseconds readDelay{0};
    // Called on the peer's thread with each received line (without its
    // CR LF); the bytes it returns are sent back, nothing when empty.
    // Without a responder the peer stays silent.
    std::function<std::string(const std::string& line)> respond;
    // Ends a connection once this many of its lines were answered
    // (0 = never).
    size_t closeAfterLines = 0;
    // Ends connections with a reset (RST) instead of an orderly close.
    bool resetOnClose = false;
    // Sends each answer one byte at a time, this far apart (0 = at once).
    std::chrono::milliseconds dripInterval{0};
    // Before the answer to the first line of each connection, sends this
    // many bytes of floodByte with no line end, as fast as the other side
    // takes them.
    size_t floodBytes = 0;
    char floodByte = 'x';
    // The flood comes as lines of kFloodLineBytes, each ended by CR LF and
    // sent on its own.
    bool floodLines = false;
};

class LoopbackPeer {
public:
    using Script = PeerScript;
    using Responder = std::function<std::string(const std::string& line)>;

    LoopbackPeer();
    explicit LoopbackPeer(Script script);
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    // A responder that answers every line with the same bytes.
    static Responder answerEvery(std::string reply);

    uint16_t port() const;

    // Every byte received so far, over all connections.
    std::string received();
    // Every complete line received so far, without CR LF.
    std::vector<std::string> lines();
    size_t connectionsAccepted();
    // Connections that have ended, by either side.
    size_t connectionsEnded();

    using Timeout = std::chrono::milliseconds;
    bool waitForBytes(size_t count, Timeout timeout = std::chrono::seconds(5));
    bool waitForLines(size_t count, Timeout timeout = std::chrono::seconds(5));
    bool waitForConnections(size_t count, Timeout timeout = std::chrono::seconds(5));
    bool waitForConnectionsEnded(size_t count, Timeout timeout = std::chrono::seconds(5));

    // Ends the current connection now (as resetOnClose says); later
    // connections are served as usual.
    void closeConnection();

    // The listening socket and the thread that serves it.
    class Server;

private:
    friend class Server;
    struct Answer {
        std::string reply;
        bool close = false;
    };
    // Called on the peer's thread.
    const Script& script() const { return script_; }
    void onAccepted();
    Answer onReceived(const char* data, size_t size);
    void onEnded();

    template <class Ready>
    bool waitUntil(Timeout timeout, Ready ready);

    const Script script_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string received_;
    std::vector<std::string> lines_;
    std::string partialLine_;
    size_t linesThisConnection_ = 0;
    size_t accepted_ = 0;
    size_t ended_ = 0;
    std::unique_ptr<Server> server_;  // last: stopped before the rest goes
};

}  // namespace tarno::test

// The bare TCP client exports against a real loopback peer.

#include "transport/socket_client.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_peer.h"
#include "tarno.h"
#include "transport/stream_connect.h"

namespace tarno {
namespace {

using namespace std::chrono_literals;
using test::LoopbackPeer;
using test::PeerScript;

// A port on which nothing listens: a peer's, after it has gone.
int32_t portWithoutListener() {
    // The port is read before the peer is destroyed at the end of the scope. Nothing reserves the
    // number afterwards, so callers should use it at once.
    LoopbackPeer gone;
    return gone.port();
}

// Connects to peer and gives its greeting time to arrive; the invalid socket
// when the connection failed.
TARNO_SOCKET connectForGreeting(LoopbackPeer& peer) {
    const TARNO_SOCKET socket = SC_Connect("127.0.0.1", peer.port());
    if (socket == TARNO_INVALID_SOCKET) return socket;
    // An accepted connection does not yet mean that the greeting has arrived, hence the pause
    // after this wait. EXPECT is used because gtest's ASSERT macros need a function that returns
    // void.
    EXPECT_TRUE(peer.waitForConnections(1));
    std::this_thread::sleep_for(50ms);
    return socket;
}

// Receives until count bytes have arrived or a receive fails.
std::string receiveBytes(TARNO_SOCKET socket, size_t count) {
    std::string bytes;
    char block[64];
    // TCP may deliver one reply in several parts, so a single receive is not enough. Each receive
    // asks for up to 64 bytes, so the result can be longer than count; a count of 0 receives
    // nothing.
    while (bytes.size() < count) {
        const int32_t received = SC_Receive(socket, block, sizeof block);
        // The bytes gathered so far are still returned, so a caller's comparison shows how far the
        // reply got.
        if (received <= 0) break;
        bytes.append(block, static_cast<size_t>(received));
    }
    return bytes;
}

// Brackets each socket test with SC_Init and SC_Release. The SendInChunks tests further down do
// without it because they open no socket.
class SocketClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SC_Init(), 0); }
    void TearDown() override { EXPECT_EQ(SC_Release(), 0); }
};

// A name may resolve to an address where nothing listens (::1, when the
// instrument listens on IPv4 only) before the one that accepts.
TEST_F(SocketClientTest, ConnectTriesEveryResolvedAddressInTurn) {
    LoopbackPeer peer;  // on 127.0.0.1 only
    const struct {
        std::vector<std::string> addresses;
        bool connects;
    } cases[] = {
        {{"::1", "127.0.0.1"}, true},
        {{"no numeric address", "127.0.0.1"}, true},
        {{"127.0.0.1", "::1"}, true},
        {{"::1"}, false},
        {{}, false},
    };
    // Runs on across the cases because they share one peer, whose connections add up: the third
    // connecting case waits for 3.
    int accepted = 0;
    for (const auto& c : cases) {
        const net::Socket socket = net::connectFirst(c.addresses, peer.port());
        EXPECT_EQ(socket != net::kInvalidSocket, c.connects) << c.addresses.size() << " addresses";
        if (socket == net::kInvalidSocket) continue;
        EXPECT_TRUE(peer.waitForConnections(++accepted));
        net::closeSocket(socket);
    }
    EXPECT_EQ(net::resolveStream("127.0.0.1", peer.port()), std::vector<std::string>{"127.0.0.1"});
    // A name that does not resolve and a null host both give an empty list, which connectFirst
    // turns into the invalid socket, as the last case above shows.
    EXPECT_TRUE(net::resolveStream("no-such-host.invalid", peer.port()).empty());
    EXPECT_TRUE(net::resolveStream(nullptr, peer.port()).empty());
}

TEST_F(SocketClientTest, ConnectFailsWithoutListenerOrResolvableName) {
    const struct {
        const char* host;
        int32_t port;
    } cases[] = {
        {"127.0.0.1", portWithoutListener()},
        {"no-such-host.invalid", 5025},
        {"", 5025},
        {nullptr, 5025},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host == nullptr ? "null host" : c.host);
        // The same failure shows in two forms: the bare client gives the invalid socket, the
        // handle API a null handle.
        EXPECT_EQ(SC_Connect(c.host, c.port), TARNO_INVALID_SOCKET);
        EXPECT_EQ(TARNO_open_socket(c.host, c.port), nullptr);
    }
}

// A port number outside 1..65535 must not reach the port that its low 16
// bits name.
TEST_F(SocketClientTest, PortsOutsideTheRangeConnectNowhere) {
    LoopbackPeer peer;
    const int32_t port = peer.port();
    // With a peer on port 50000 the first three values are 115536, 181072 and -15536. Cut to 16
    // bits, each would be 50000 again and reach the listening peer.
    const int32_t cases[] = {port + 65536, port + 2 * 65536, port - 65536, 0, -1, INT32_MAX, INT32_MIN};
    for (const int32_t outside : cases) {
        SCOPED_TRACE(outside);
        EXPECT_EQ(SC_Connect("127.0.0.1", outside), TARNO_INVALID_SOCKET);
        EXPECT_EQ(TARNO_open_socket("127.0.0.1", outside), nullptr);
    }
    // A wrong connection could be accepted a little late, so the peer gets 200 ms before the count
    // is checked.
    EXPECT_FALSE(peer.waitForConnections(1, 200ms));
    EXPECT_EQ(peer.connectionsAccepted(), 0u);
}

TEST_F(SocketClientTest, SendDeliversEveryByteInOrder) {
    LoopbackPeer peer;
    const TARNO_SOCKET socket = SC_Connect("127.0.0.1", peer.port());
    ASSERT_NE(socket, TARNO_INVALID_SOCKET);
    std::string payload(2500, '\0');
    // The 2500 bytes need more than two chunks of 1024. Since 1024 is not a multiple of 26, a
    // chunk that was repeated or out of place would change the text.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>('a' + i % 26);

    EXPECT_EQ(SC_Send(socket, payload.data(), static_cast<int32_t>(payload.size())), 0);
    // A size of zero or less counts as success and sends nothing. The "!" sent next must therefore
    // follow the payload directly, which makes 2501 bytes.
    EXPECT_EQ(SC_Send(socket, "ignored", 0), 0);
    EXPECT_EQ(SC_Send(socket, "ignored", -3), 0);
    EXPECT_EQ(SC_Send(socket, "!", 1), 0);
    ASSERT_TRUE(peer.waitForBytes(2501));
    EXPECT_EQ(SC_Disconnect(socket), 0);
    // Waiting for the end of the connection lets stray bytes after the expected 2501 show up in
    // the comparison.
    ASSERT_TRUE(peer.waitForConnectionsEnded(1));
    EXPECT_EQ(peer.received(), payload + "!");
}

TEST_F(SocketClientTest, ReceiveGivesTheBytesThenMinusOneOnceThePeerHasClosed) {
    PeerScript script;
    script.respond = LoopbackPeer::answerEvery("bye\r\n");
    script.closeAfterLines = 1;
    LoopbackPeer peer(script);
    // The name may resolve to ::1 first, so this connect can also depend on trying the next
    // address.
    const TARNO_SOCKET socket = SC_Connect("localhost", peer.port());
    ASSERT_NE(socket, TARNO_INVALID_SOCKET);
    ASSERT_EQ(SC_Send(socket, "hi\r\n", 4), 0);
    EXPECT_EQ(receiveBytes(socket, 5), "bye\r\n");
    char block[16];
    // An orderly close gives -1, not the 0 of a plain recv, and asking again gives the same. A
    // result of 0 is left to receives of zero bytes.
    EXPECT_EQ(SC_Receive(socket, block, sizeof block), -1);
    EXPECT_EQ(SC_Receive(socket, block, sizeof block), -1);
    EXPECT_EQ(SC_Disconnect(socket), 0);
}

// A receive writes the bytes it counts and nothing else: no terminator, not
// even when they fill the buffer exactly.
TEST_F(SocketClientTest, ReceiveWritesOnlyTheBytesItCounts) {
    PeerScript script;
    script.greeting = "0123456789";
    LoopbackPeer peer(script);
    const TARNO_SOCKET socket = connectForGreeting(peer);
    ASSERT_NE(socket, TARNO_INVALID_SOCKET);

    char block[16];
    std::memset(block, '#', sizeof block);
    // Takes 4 of the 10 waiting bytes and leaves 6 for the next receive. The '#' filling makes any
    // write past the counted bytes visible.
    ASSERT_EQ(SC_Receive(socket, block, 4), 4);
    EXPECT_EQ(std::string(block, sizeof block), "0123" + std::string(12, '#'));
    std::memset(block, '#', sizeof block);
    ASSERT_EQ(SC_Receive(socket, block, sizeof block), 6);
    EXPECT_EQ(std::string(block, sizeof block), "456789" + std::string(10, '#'));
    EXPECT_EQ(SC_Disconnect(socket), 0);
}

TEST_F(SocketClientTest, ReceiveAfterResetGivesConnectionReset) {
    PeerScript script;
    script.closeAfterLines = 1;
    script.resetOnClose = true;
    LoopbackPeer peer(script);
    const TARNO_SOCKET socket = SC_Connect("127.0.0.1", peer.port());
    ASSERT_NE(socket, TARNO_INVALID_SOCKET);
    ASSERT_EQ(SC_Send(socket, "x\r\n", 3), 0);
    // The line just sent makes the peer reset the connection. Receiving only after that has
    // happened keeps the result from depending on timing.
    ASSERT_TRUE(peer.waitForConnectionsEnded(1));
    char block[16];
    EXPECT_EQ(SC_Receive(socket, block, sizeof block), -10054);
    EXPECT_EQ(SC_Disconnect(socket), 0);
}

// Without MSG_NOSIGNAL (or its equivalent) the process would die of SIGPIPE.
TEST_F(SocketClientTest, SendToAPeerThatHasGoneFailsWithoutASignal) {
    PeerScript script;
    script.closeAfterLines = 1;
    LoopbackPeer peer(script);
    const TARNO_SOCKET socket = SC_Connect("127.0.0.1", peer.port());
    ASSERT_NE(socket, TARNO_INVALID_SOCKET);
    ASSERT_EQ(SC_Send(socket, "x\r\n", 3), 0);
    ASSERT_TRUE(peer.waitForConnectionsEnded(1));
    // The first send after the close may still be taken; the peer's reset
    // makes a later one fail.
    int32_t result = 0;
    // Tries for about one second at most, 200 times 5 ms, and stops at the first failure so that
    // result keeps its value.
    for (int attempt = 0; attempt < 200 && result == 0; ++attempt) {
        result = SC_Send(socket, "more\r\n", 6);
        if (result == 0) std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(result, -10054);
    EXPECT_EQ(SC_Disconnect(socket), 0);
}

TEST_F(SocketClientTest, DisconnectEndsTheConnectionAndAlwaysGivesZero) {
    LoopbackPeer peer;
    const TARNO_SOCKET socket = SC_Connect("127.0.0.1", peer.port());
    ASSERT_NE(socket, TARNO_INVALID_SOCKET);
    EXPECT_EQ(SC_Disconnect(socket), 0);
    // The return value is 0 even for an invalid socket, so only the peer can show that the
    // connection really ended.
    EXPECT_TRUE(peer.waitForConnectionsEnded(1));
    EXPECT_EQ(SC_Disconnect(TARNO_INVALID_SOCKET), 0);
}

TEST_F(SocketClientTest, BadArgumentsGiveWinsockFailureValues) {
    char block[8];
    // Failures are negated Winsock codes: 10038 for something that is not a socket, 10014 for a
    // bad buffer address, 10022 for an invalid argument.
    EXPECT_EQ(SC_Send(TARNO_INVALID_SOCKET, "x", 1), -10038);
    EXPECT_EQ(SC_Receive(TARNO_INVALID_SOCKET, block, sizeof block), -10038);
    LoopbackPeer peer;
    const TARNO_SOCKET socket = SC_Connect("127.0.0.1", peer.port());
    ASSERT_NE(socket, TARNO_INVALID_SOCKET);
    EXPECT_EQ(SC_Send(socket, nullptr, 4), -10014);
    EXPECT_EQ(SC_Receive(socket, nullptr, 4), -10014);
    // Unlike SC_Send, which takes a negative size as nothing to do, a receive rejects it even with
    // a valid buffer.
    EXPECT_EQ(SC_Receive(socket, block, -1), -10022);
    EXPECT_EQ(SC_Disconnect(socket), 0);
    EXPECT_EQ(peer.received(), "");
}

// A receive of zero bytes returns 0 at once, whether or not bytes are
// waiting, and leaves them for the next receive.
TEST_F(SocketClientTest, AReceiveOfZeroBytesReturnsZeroAtOnceAndTakesNothing) {
    const struct {
        const char* name;
        std::string greeting;
        bool withBuffer;
    } cases[] = {
        {"silent line", "", false},
        {"bytes waiting", "hello", false},
        {"bytes waiting, with a buffer", "hello", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PeerScript script;
        script.greeting = c.greeting;
        LoopbackPeer peer(script);
        const TARNO_SOCKET socket = connectForGreeting(peer);
        ASSERT_NE(socket, TARNO_INVALID_SOCKET);

        char spare[1];
        // A null buffer is accepted here because the size is zero; with a size of 4 it gives
        // -10014.
        char* const buffer = c.withBuffer ? spare : nullptr;
        // Runs on another thread so that a receive that blocks becomes a reported failure instead
        // of hanging the test.
        auto receive = std::async(std::launch::async, [&] { return SC_Receive(socket, buffer, 0); });
        if (receive.wait_for(2s) != std::future_status::ready) {
            ADD_FAILURE() << "a receive of zero bytes waited";
            // Without this, get() below would wait for as long as the receive does.
            peer.closeConnection();  // releases it
        }
        EXPECT_EQ(receive.get(), 0);
        // The greeting must still be complete. For the silent line the count is 0, so this returns
        // at once without receiving.
        EXPECT_EQ(receiveBytes(socket, c.greeting.size()), c.greeting);
        EXPECT_EQ(SC_Disconnect(socket), 0);
    }
    char block[4];
    // The socket is checked even when the size is zero, so an invalid one does not get the 0 of an
    // empty receive.
    EXPECT_EQ(SC_Receive(TARNO_INVALID_SOCKET, block, 0), -10038);
}

// The chunking under SC_Send, seen through a scripted sender.
struct Sender {
    // The default takes each offered chunk whole; a smaller value plays a socket that accepts only
    // part of it.
    int32_t takeAtMost = kSendChunkBytes;
    int32_t failOnCall = -1;  // 0-based call that fails, -1 none
    std::vector<int32_t> offered;
    std::string taken;

    int32_t operator()(const char* data, int32_t size) {
        // Recorded before the failure check, so offered also counts the call that fails. With
        // failOnCall 1, the second call makes the size 2, and 2 - 1 matches.
        offered.push_back(size);
        if (static_cast<int32_t>(offered.size()) - 1 == failOnCall) return -10054;
        const int32_t count = size < takeAtMost ? size : takeAtMost;
        taken.append(data, static_cast<size_t>(count));
        return count;
    }
};

TEST(SendInChunks, OffersAtMost1024BytesAndResumesAfterShortSends) {
    std::string payload(2500, '\0');
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i % 251);

    Sender whole;
    // std::ref makes the calls act on this very object; a copy would keep the recorded sizes and
    // bytes to itself.
    EXPECT_EQ(sendInChunks(payload.data(), 2500, std::ref(whole)), 0);
    EXPECT_EQ(whole.offered, (std::vector<int32_t>{1024, 1024, 452}));
    EXPECT_EQ(whole.taken, payload);

    Sender shortSends;
    shortSends.takeAtMost = 1000;
    EXPECT_EQ(sendInChunks(payload.data(), 2500, std::ref(shortSends)), 0);
    // Of 2500 bytes, 1024 are offered and 1000 taken; 1500 remain, so 1024 are offered again and
    // 1000 taken; the last 500 fit. Each offer starts after the bytes taken, not after those
    // offered.
    EXPECT_EQ(shortSends.offered, (std::vector<int32_t>{1024, 1024, 500}));
    EXPECT_EQ(shortSends.taken, payload);
}

TEST(SendInChunks, StopsAtTheFirstFailureOrASendThatTakesNothing) {
    std::string payload(2500, 'x');
    Sender failing;
    failing.failOnCall = 1;
    // The sender's own failure value comes back unchanged, and the remaining bytes are not offered
    // after the second call.
    EXPECT_EQ(sendInChunks(payload.data(), 2500, std::ref(failing)), -10054);
    EXPECT_EQ(failing.offered.size(), 2u);

    Sender stuck;
    stuck.takeAtMost = 0;
    // A send that takes nothing makes no progress, and repeating it could loop forever, so one
    // such call ends the sending with a failure of its own.
    EXPECT_EQ(sendInChunks(payload.data(), 2500, std::ref(stuck)), -10055);
    EXPECT_EQ(stuck.offered.size(), 1u);

    Sender none;
    // With nothing to send the sender is not called at all, so the result is 0 and no empty chunk
    // is offered.
    EXPECT_EQ(sendInChunks(payload.data(), 0, std::ref(none)), 0);
    EXPECT_TRUE(none.offered.empty());
}

}  // namespace
}  // namespace tarno

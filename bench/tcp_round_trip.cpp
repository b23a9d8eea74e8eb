// One command round trip over loopback TCP: TARNO_Idle through the library,
// beside a bare socket sending the same bytes to the same peer.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "support/loopback_peer.h"
#include "tarno.h"

namespace {

using tarno::test::LoopbackPeer;

constexpr char kLine[] = "MEASure:IDLE\r\n";
constexpr int32_t kTextBytes = sizeof kLine - 3;  // without CR LF

// One peer for every benchmark; it serves one connection at a time, so each
// benchmark ends the previous one's connection before it connects.
class Connections {
public:
    static Connections& get() {
        static Connections connections;
        return connections;
    }

    TARNO_HANDLE handle() {
        disconnectRaw();
        if (handle_ == nullptr) handle_ = TARNO_open_socket("127.0.0.1", peer_->port());
        return handle_;
    }

    TARNO_SOCKET raw() {
        closeHandle();
        if (raw_ == TARNO_INVALID_SOCKET) raw_ = SC_Connect("127.0.0.1", peer_->port());
        return raw_;
    }

    ~Connections() {
        closeHandle();
        disconnectRaw();
        TARNO_Release();
    }

private:
    Connections() {
        TARNO_Init(0);
        tarno::test::PeerScript script;
        script.respond = LoopbackPeer::answerEvery("OK\r\n");
        peer_ = std::make_unique<LoopbackPeer>(script);
    }

    void closeHandle() {
        TARNO_close_handle(handle_);
        handle_ = nullptr;
    }

    void disconnectRaw() {
        if (raw_ != TARNO_INVALID_SOCKET) SC_Disconnect(raw_);
        raw_ = TARNO_INVALID_SOCKET;
    }

    std::unique_ptr<LoopbackPeer> peer_;
    TARNO_HANDLE handle_ = nullptr;
    TARNO_SOCKET raw_ = TARNO_INVALID_SOCKET;
};

// Receives until the peer's "OK\r\n" has arrived.
bool receiveOk(TARNO_SOCKET socket) {
    std::string reply;
    char block[16];
    while (reply.size() < 4) {
        const int32_t received = SC_Receive(socket, block, sizeof block);
        if (received <= 0) return false;
        reply.append(block, static_cast<size_t>(received));
    }
    return reply == "OK\r\n";
}

void TarnoIdle(benchmark::State& state) {
    const TARNO_HANDLE handle = Connections::get().handle();
    if (handle == nullptr) return state.SkipWithError("TARNO_open_socket failed");
    for (auto _ : state) {
        if (TARNO_Idle(handle) != RESULT_OK) return state.SkipWithError("TARNO_Idle failed");
    }
}

// The same bytes in one send.
void RawSocketOneSend(benchmark::State& state) {
    const TARNO_SOCKET socket = Connections::get().raw();
    if (socket == TARNO_INVALID_SOCKET) return state.SkipWithError("SC_Connect failed");
    for (auto _ : state) {
        if (SC_Send(socket, kLine, sizeof kLine - 1) != 0 || !receiveOk(socket)) {
            return state.SkipWithError("raw round trip failed");
        }
    }
}

// The same bytes in two sends, as the library writes them, with Nagle's
// algorithm left on (SC_Connect does not turn it off): what the library's
// round trip would cost without TCP_NODELAY.
void RawSocketTwoSendsWithNagle(benchmark::State& state) {
    const TARNO_SOCKET socket = Connections::get().raw();
    if (socket == TARNO_INVALID_SOCKET) return state.SkipWithError("SC_Connect failed");
    for (auto _ : state) {
        if (SC_Send(socket, kLine, kTextBytes) != 0 || SC_Send(socket, kLine + kTextBytes, 2) != 0 ||
            !receiveOk(socket)) {
            return state.SkipWithError("raw round trip failed");
        }
    }
}

}  // namespace

BENCHMARK(TarnoIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(RawSocketOneSend)->Unit(benchmark::kMicrosecond);
BENCHMARK(RawSocketTwoSendsWithNagle)->Unit(benchmark::kMicrosecond)->Iterations(50);

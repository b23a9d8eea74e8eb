// The idle watcher on Windows, without a thread of its own: each watched
// socket sets an event of its own on data and on end of stream
// (WSAEventSelect), and arming hands that event to a thread-pool wait, whose
// callback reports on a pool thread. The wait stays set from one arming to
// the next: disarming only marks it, and arming again costs nothing while it
// has not gone off. Replies are read by an overlapped receive, which sets no
// FD_READ, so a call leaves the wait untouched; only input that came with no
// receive pending sets the event, and then the next arming sets the wait
// anew.

// winsock2.h brings windows.h in after itself.
#include <winsock2.h>

#include <atomic>
#include <new>

#include "transport/idle_watch.h"

namespace tarno {

namespace {

// Set: the pool waits on the event; Armed: and reports when it goes off.
// Spent: it went off (or was never set), and the pool no longer waits.
enum class WaitState { Set, Armed, Spent };

struct Watched {
    SOCKET socket = INVALID_SOCKET;
    IdleClient* client = nullptr;
    WSAEVENT event = WSA_INVALID_EVENT;
    PTP_WAIT wait = nullptr;
    std::atomic<WaitState> state{WaitState::Spent};
};

// The watch's own start of Winsock, never cleaned up: the application's last
// WSACleanup (TARNO_Release, SC_Release) must not free the sockets of the
// handles it leaves open, whose values a later socket could then reuse.
bool holdWinsock() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void CALLBACK reportReady(PTP_CALLBACK_INSTANCE, PVOID context, PTP_WAIT, TP_WAIT_RESULT) {
    Watched* watched = static_cast<Watched*>(context);
    // Gone off while disarmed: input during a call, which its caller reads.
    if (watched->state.exchange(WaitState::Spent) == WaitState::Armed) watched->client->onIdleInput();
}

// Data, end of stream, an error or a closed socket; a failed poll counts as
// ready too, so that the report finds out which.
bool readyNow(SOCKET s) {
    WSAPOLLFD entry{s, POLLRDNORM, 0};
    return WSAPoll(&entry, 1, 0) != 0;
}

void release(Watched* watched) {
    if (watched->wait != nullptr) CloseThreadpoolWait(watched->wait);
    if (watched->event != WSA_INVALID_EVENT) {
        WSAEventSelect(watched->socket, nullptr, 0);
        WSACloseEvent(watched->event);
    }
    delete watched;
}

Watched* watchedBy(uint64_t id) {
    return reinterpret_cast<Watched*>(static_cast<uintptr_t>(id));
}

}  // namespace

bool IdleWatch::start(intptr_t descriptor, IdleClient* client) {
    if (id_ != 0 || descriptor < 0) return false;
    // The callbacks' module stays loaded: opening a handle pins it
    // (core/library_pin.h).
    static const bool held = holdWinsock();
    if (!held) return false;
    Watched* watched = new (std::nothrow) Watched;
    if (watched == nullptr) return false;
    watched->socket = static_cast<SOCKET>(descriptor);
    watched->client = client;
    watched->event = WSACreateEvent();
    // The event select keeps the socket non-blocking, as the transport made it.
    const bool selected = watched->event != WSA_INVALID_EVENT &&
                          WSAEventSelect(watched->socket, watched->event, FD_READ | FD_CLOSE) == 0;
    if (selected) watched->wait = CreateThreadpoolWait(reportReady, watched, nullptr);
    if (watched->wait == nullptr) {
        release(watched);
        return false;
    }
    id_ = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(watched));
    descriptor_ = descriptor;
    return true;
}

void IdleWatch::arm() {
    if (id_ == 0) return;
    Watched* watched = watchedBy(id_);
    WaitState set = WaitState::Set;
    // The wait has not gone off since it was set: the event is still clear,
    // and nothing came that the watch has to report.
    if (watched->state.compare_exchange_strong(set, WaitState::Armed)) return;
    // The event may still be set by input that a call read; what came after
    // the last read and before the reset is found by the poll.
    WSAResetEvent(watched->event);
    watched->state.store(WaitState::Armed);
    SetThreadpoolWait(watched->wait, watched->event, nullptr);
    if (readyNow(watched->socket)) WSASetEvent(watched->event);
}

void IdleWatch::disarm() {
    if (id_ == 0) return;
    // The wait stays set; a report already on its way still runs, and the
    // client ignores it while busy.
    WaitState armed = WaitState::Armed;
    watchedBy(id_)->state.compare_exchange_strong(armed, WaitState::Set);
}

void IdleWatch::lookOnNextArm() {
    // As if the wait had gone off: the next arming resets the event, sets the
    // wait anew and polls. Should the wait still go off, its report is
    // dropped as one while disarmed.
    if (id_ != 0) watchedBy(id_)->state.store(WaitState::Spent);
}

void IdleWatch::stop() {
    if (id_ == 0) return;
    Watched* watched = watchedBy(id_);
    SetThreadpoolWait(watched->wait, nullptr, nullptr);
    WaitForThreadpoolWaitCallbacks(watched->wait, TRUE);
    release(watched);
    id_ = 0;
    descriptor_ = -1;
}

}  // namespace tarno

/* Linked to the DLL: the TCP scenarios an application meets, against a
 * scripted Winsock peer in this process, with the result codes, failure texts
 * and command bytes that every platform gives. With the argument "simulate",
 * the simulation mode's open and list results instead; with "winsock", which
 * calls start and clean up Winsock. */
#include <locale.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <winsock2.h> /* and windows.h */
#include <ws2tcpip.h>

#include "consumer_checks.h"
#include "tarno.h"

/* Calls the DLL's TARNO_ and SC_ functions as a C program would and counts each broken expectation
   in failures, which decides the exit code. A typical scenario starts a Peer thread on a loopback
   port, opens a handle to it, makes its calls, closes the handle and joins the thread. The close
   comes before the join because most scripts read until the connection ends, and the peer's log is
   read after the join, so it needs no lock. Failure texts wait in a queue shared by the handles,
   so a scenario that leaves some behind drains them for the next. */
#define REFUSAL " command execute failed. Received message is: "

/* What the peer does with each line it receives. ANSWER_ERROR_NAMED refuses
 * with "ERROR" and its port; HOLD_FIRST answers the first line only once
 * release is set, with a data line, and every later one with "OK". */
typedef enum PeerScript {
    ANSWER_OK,
    ANSWER_ERROR,
    ANSWER_ERROR_NAMED,
    /* Lines are still read and logged, so a scenario can tell a missing reply from a missing
       command. */
    STAY_SILENT,
    CLOSE_AFTER_FIRST_LINE,
    HOLD_FIRST
} PeerScript;

/* One listening socket that takes one connection and logs its lines, each
 * followed by "\n". */
typedef struct Peer {
    PeerScript script;
    /* Closed by runPeer once it has accepted; with no thread, the scenario closes it. */
    SOCKET listener;
    /* Picked by the system and kept in host byte order, as the open functions take it. */
    int32_t port;
    HANDLE thread;
    size_t received; /* bytes, line ends included */
    /* Kept terminated after each line, so it can be compared with strcmp. */
    char log[4096];
    size_t logged;
    HANDLE release; /* HOLD_FIRST */
} Peer;

/* The data line that an ANSWER_OK peer gives to MEASure:FETChdata?: 26
 * fields, values[i] = i + 1 but for the first three. */
static const char kDataLine[] =
    "State=RUN,counter=7,timestamp=8589934593,v0=1.5,v1=-0.25,v2=1e30,v3=4,v4=5,v5=6,v6=7,v7=8,v8=9,v9=10,"
    "v10=11,v11=12,v12=13,v13=14,v14=15,v15=16,v16=17,v17=18,v18=19,v19=20,status=3,spare=9,aux=-4\r\n";

static void sendText(SOCKET connection, const char* text) {
    send(connection, text, (int)strlen(text), 0);
}

/* Takes one byte at a time, so a line is found however TCP splits the stream, and a line ends at
   CR followed by LF. The thread returns when the other side closes, when recv fails or when the
   script closes the connection. */
static DWORD WINAPI runPeer(void* argument) {
    Peer* peer = (Peer*)argument;
    SOCKET connection = accept(peer->listener, NULL, NULL);
    /* One connection is all a peer serves, so later attempts on this port find no listener. */
    closesocket(peer->listener);
    if (connection == INVALID_SOCKET) return 1;
    char line[4096];
    size_t length = 0;
    char byte = 0;
    while (recv(connection, &byte, 1, 0) == 1) {
        ++peer->received;
        if (length < sizeof line) line[length++] = byte;
        if (length < 2 || line[length - 2] != '\r' || line[length - 1] != '\n') continue;
        /* The copy drops CR LF and adds a newline and a terminator, so it needs exactly length
           bytes. "MEASure:IDLE" arrives as 14 bytes and adds 13 to logged. A line that does not
           fit is left out whole. */
        if (peer->logged + length < sizeof peer->log) {
            memcpy(peer->log + peer->logged, line, length - 2);
            peer->logged += length - 2;
            peer->log[peer->logged++] = '\n';
            peer->log[peer->logged] = '\0';
        }
        /* 18 characters and CR LF make 20. This has to be worked out before length is reset for
           the next line. */
        const int fetch = length == 20 && memcmp(line, "MEASure:FETChdata?", 18) == 0;
        length = 0;
        if (peer->script == ANSWER_OK) sendText(connection, fetch ? kDataLine : "OK\r\n");
        if (peer->script == ANSWER_ERROR) sendText(connection, "ERROR\r\n");
        if (peer->script == ANSWER_ERROR_NAMED) {
            char refusal[32];
            snprintf(refusal, sizeof refusal, "ERROR %d\r\n", (int)peer->port);
            sendText(connection, refusal);
        }
        if (peer->script == HOLD_FIRST) {
            /* A NULL release also records that the first line has been answered. While this waits,
               later lines stay unread in the socket, so their OK follows the late data line. The
               10 s limit keeps joinPeer from hanging when a scenario never sets the event. */
            if (peer->release != NULL) {
                WaitForSingleObject(peer->release, 10000);
                CloseHandle(peer->release);
                peer->release = NULL;
                sendText(connection, "late,data\r\n");
            } else {
                sendText(connection, "OK\r\n");
            }
        }
        /* Reached without any reply sent, so the caller sees the connection close where it
           expected an answer. */
        if (peer->script == CLOSE_AFTER_FIRST_LINE) break;
    }
    closesocket(connection);
    return 0;
}

/* A listener on a free loopback port; with take set, a thread that serves
 * one connection by the script. */
static int startPeer(Peer* peer, PeerScript script, int take) {
    /* Also leaves thread NULL, which makes joinPeer return at once for a peer without a thread. */
    memset(peer, 0, sizeof *peer);
    peer->script = script;
    peer->listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    /* The port in address is still 0, so bind picks a free one and getsockname reads it back.
       Because listen comes before the return, a client can connect even if the thread has not
       reached accept yet. */
    if (peer->listener == INVALID_SOCKET || bind(peer->listener, (struct sockaddr*)&address, size) != 0 ||
        listen(peer->listener, 1) != 0 ||
        getsockname(peer->listener, (struct sockaddr*)&address, &size) != 0) {
        printf("FAILED: peer socket (error %d)\n", WSAGetLastError());
        /* Counted here, so callers simply return when they get 0. */
        ++failures;
        return 0;
    }
    peer->port = ntohs(address.sin_port);
    /* Created before the thread starts, because the thread reads release. It is a manual-reset
       event that starts unset; runPeer closes it, not the scenario. */
    if (script == HOLD_FIRST) peer->release = CreateEventA(NULL, TRUE, FALSE, NULL);
    if (take) peer->thread = CreateThread(NULL, 0, runPeer, peer, 0, NULL);
    return 1;
}

/* Waits without limit, so the caller must first close its end of the connection, unless the script
   closes it. A second call finds thread NULL and does nothing. */
static void joinPeer(Peer* peer) {
    if (peer->thread == NULL) return;
    WaitForSingleObject(peer->thread, INFINITE);
    CloseHandle(peer->thread);
    peer->thread = NULL;
}

/* A NULL result has already been counted as a failure, by startPeer or by the check here, so
   scenarios just return on it. */
static TARNO_HANDLE openPeer(Peer* peer, PeerScript script) {
    if (!startPeer(peer, script, 1)) return NULL;
    TARNO_HANDLE handle = TARNO_open_socket("127.0.0.1", peer->port);
    expect(handle != NULL, "TARNO_open_socket connects to the peer");
    return handle;
}

/* Takes the next failure text; the result of TARNO_GetError. */
static int32_t nextText(TARNO_HANDLE handle, char* text, int32_t size) {
    /* The fill makes an untouched buffer recognisable. The call gives 0 with a text, -1 when none
       is queued and -2 when the text does not fit; after -2 the text is gone as well. */
    memset(text, 0x55, (size_t)size);
    return TARNO_GetError(handle, text, size);
}

#if defined(__i386__)
/* Statics and not locals, because the assembly moves the stack pointer between its uses of them
   and a local may be addressed relative to it. */
static volatile uint32_t stackBefore, stackAfter;
static volatile int32_t stackCallResult;

/* Calls a one-argument entry point as a C-convention caller does (push,
 * call, caller pops) and tells whether the callee left the stack pointer as
 * it found it; a callee that popped its own argument would not. */
static int callerCleansUp(void* function, int32_t argument, int32_t* result) {
    /* The push lowers the stack pointer by 4 and the addl raises it again, so a callee that leaves
       the argument alone ends with after equal to before. One that popped it would end 4 higher.
       The pointer is then restored from before, so this function can go on either way, and eax
       still holds the result because none of the moves in between change it. */
    __asm__ volatile(
        "movl %%esp, %[before]\n\t"
        "pushl %[argument]\n\t"
        "call *%[function]\n\t"
        "addl $4, %%esp\n\t"
        "movl %%esp, %[after]\n\t"
        "movl %[before], %%esp\n\t"
        "movl %%eax, %[result]\n\t"
        : [before] "+m"(stackBefore), [after] "=m"(stackAfter), [result] "=m"(stackCallResult)
        : [argument] "r"(argument), [function] "r"(function)
        : "eax", "ecx", "edx", "memory", "cc");
    *result = stackCallResult;
    return stackBefore == stackAfter;
}

static void checkCallingConvention(void) {
    int32_t result = 0;
    /* The 0 stands for a null handle, which is passed as one 32-bit word on x86. */
    expect(callerCleansUp((void*)TARNO_Idle, 0, &result) && result == RESULT_FAILED,
           "x86: TARNO_Idle(NULL) is __cdecl and returns -1");
    expect(callerCleansUp((void*)SC_Disconnect, -1, &result) && result == 0,
           "x86: SC_Disconnect(invalid) is __cdecl and returns 0");
}
#else
static void checkCallingConvention(void) {}
#endif

/* Runs before TARNO_Init, so these results do not depend on the library having been started. */
static void checkNullArguments(void) {
    char text[64];
    expect(TARNO_Idle(NULL) == RESULT_FAILED, "TARNO_Idle(NULL) returns -1");
    expect(TARNO_SetTCPTimeout(NULL, 100) == -1, "TARNO_SetTCPTimeout(NULL) returns -1");
    expect(nextText(NULL, text, sizeof text) == -1, "TARNO_GetError(NULL) returns -1");
    TARNO_close_handle(NULL);
    /* The buffer's own address is passed as a handle that was never opened, to show that the
       answer comes from the queue. */
    expect(nextText((TARNO_HANDLE)text, text, sizeof text) == -1 && (unsigned char)text[0] == 0x55,
           "an empty queue gives -1 and leaves the buffer alone");
}

static void checkReplyAndRefusal(void) {
    Peer peer;
    TARNO_HANDLE handle = openPeer(&peer, ANSWER_OK);
    if (handle == NULL) return;
    expect(TARNO_Idle(handle) == RESULT_OK, "a reply OK gives 0");
    expect(TARNO_SetTCPTimeout(handle, 0) == 0, "TARNO_SetTCPTimeout on a TCP handle returns 0");
    TARNO_close_handle(handle);
    joinPeer(&peer);
    /* An exact match also shows that TARNO_SetTCPTimeout sent nothing to the peer. */
    expect(strcmp(peer.log, "MEASure:IDLE\n") == 0, "the peer received MEASure:IDLE and its CR LF");

    handle = openPeer(&peer, ANSWER_ERROR);
    if (handle == NULL) return;
    const char* refusal = "MEASure:IDLE" REFUSAL "ERROR";
    /* 12 characters of command, 46 of REFUSAL and 5 of "ERROR" make 63, without the terminator. A
       buffer of 64 therefore takes the text and one of 63 does not. */
    const int32_t length = (int32_t)strlen(refusal);
    char text[256];
    expect(TARNO_Idle(handle) == RESULT_REJECTED, "a reply ERROR gives -2");
    expect(nextText(handle, text, length + 1) == 0 && strcmp(text, refusal) == 0,
           "the refusal text, in a buffer of its length plus one");
    expect(TARNO_Idle(handle) == RESULT_REJECTED, "a second ERROR gives -2");
    expect(nextText(handle, text, length) == -2, "a buffer of the text's length gives -2");
    /* The text that did not fit was removed by the failed call, so a retry with a larger buffer
       finds an empty queue. */
    expect(nextText(handle, text, sizeof text) == -1, "and the text is gone");
    TARNO_close_handle(handle);
    joinPeer(&peer);
}

static int holdsTheDataLine(const FetchDataRecord* record) {
    /* The timestamp is 2^33 + 1, which would come out as 1 if it were cut to 32 bits. The line has
       spare=9 between status and aux, so -4 in auxStatus shows that the spare field was passed
       over. */
    int same = strcmp(record->state, "RUN") == 0 && record->counter == 7 &&
               record->timestamp == 8589934593LL && record->values[0] == 1.5f &&
               record->values[1] == -0.25f && record->values[2] == 1e30f && record->status == 3 &&
               record->auxStatus == -4;
    /* From values[3], which is 4, up to values[19], which is 20. */
    for (int i = 3; i < 20; ++i) same = same && record->values[i] == (float)(i + 1);
    return same;
}

/* The bytes of number arguments, and the numbers of a data line: the same in
 * the "C" locale and in one with a decimal comma. */
static void checkNumberTexts(const char* locale) {
    Peer peer;
    TARNO_HANDLE handle = openPeer(&peer, ANSWER_OK);
    if (handle == NULL) return;
    /* Values at the edges of the formatting: 12.3456 rounds to 12.346, -0.0004 rounds to zero but
       keeps its sign, 1e30f prints the exact value of the nearest float, and the integers sit at
       the ends of their ranges. */
    const int32_t results[] = {
        TARNO_SetPressure(handle, 12.3456f),
        TARNO_SetPressure(handle, -0.0004f),
        TARNO_SetPressure(handle, -0.0f),
        TARNO_SetFlow(handle, 20.0f),
        TARNO_SetFlow(handle, 1e30f),
        TARNO_StartLaser(handle, 1.5f),
        TARNO_SetPumpSpeed(handle, 4294967295u),
        TARNO_StartPurge(handle, INT32_MIN, 0, INT32_MAX),
    };
    FetchDataRecord record;
    /* A field that the library leaves unset keeps the fill and fails the comparison. */
    memset(&record, 0x55, sizeof record);
    const int32_t fetched = TARNO_FetchData(handle, &record);
    int allOk = 1;
    for (size_t i = 0; i < sizeof results / sizeof results[0]; ++i) allOk = allOk && results[i] == RESULT_OK;
    /* Ends the peer's loop, so that the log is complete when it is compared below. */
    TARNO_close_handle(handle);
    joinPeer(&peer);
    const char* expected =
        "SENSor:SETPressure 12.346\n"
        "SENSor:SETPressure -0.000\n"
        "SENSor:SETPressure -0.000\n"
        "SENSor:SETFlow 20.000000\n"
        "SENSor:SETFlow 1000000015047466219876688855040.000000\n"
        "SENSor:STARtlaser 1.500\n"
        "SENSor:PUMPspeed 4294967295\n"
        "SENSor:PURGe -2147483648,0,2147483647\n"
        "MEASure:FETChdata?\n";
    char what[128];
    snprintf(what, sizeof what, "a data line in the %s locale fills every field of the record", locale);
    expect(fetched == RESULT_OK && holdsTheDataLine(&record), what);
    snprintf(what, sizeof what, "number arguments in the %s locale are acknowledged", locale);
    expect(allOk, what);
    snprintf(what, sizeof what, "number arguments in the %s locale are sent in C form", locale);
    expect(strcmp(peer.log, expected) == 0, what);
    if (strcmp(peer.log, expected) != 0) printf("sent:\n%s", peer.log);
}

/* Carries the handle into the thread and the result out of it; the scenario reads result after the
   thread has ended. */
typedef struct SilentCall {
    TARNO_HANDLE handle;
    int32_t result;
} SilentCall;

static DWORD WINAPI callIdle(void* argument) {
    SilentCall* call = (SilentCall*)argument;
    call->result = TARNO_Idle(call->handle);
    return 0;
}

/* A peer that never answers, one that closes, and one that stays silent with
 * a TCP time-out of 500 ms, set before a longer quiet: each ends the call
 * with -1, the silent ones with no text (after the reply time-out, and after
 * the TCP time-out), the closing one with the reader's. Run side by side, so
 * that they share the wait. */
static void checkFailedExchanges(void) {
    /* The three cases line up with texts below by index, and both silent ones expect the empty
       text. */
    static const PeerScript scripts[] = {STAY_SILENT, CLOSE_AFTER_FIRST_LINE, STAY_SILENT};
    static const char* const texts[] = {"", "Communication error. Error code: -1", ""};
    enum { kCases = 3 };
    Peer peers[kCases];
    SilentCall calls[kCases];
    HANDLE threads[kCases];
    for (int i = 0; i < kCases; ++i) {
        calls[i].handle = openPeer(&peers[i], scripts[i]);
        calls[i].result = 0;
        if (calls[i].handle == NULL) return;
    }
    expect(TARNO_SetTCPTimeout(calls[2].handle, 500) == 0, "TARNO_SetTCPTimeout(500) returns 0");
    /* Three times the 500 ms set on the third handle, so the quiet outlasts that time-out. */
    Sleep(1500); /* quiet between calls: the handle stays usable */
    for (int i = 0; i < kCases; ++i) threads[i] = CreateThread(NULL, 0, callIdle, &calls[i], 0, NULL);
    WaitForMultipleObjects(kCases, threads, TRUE, INFINITE);
    int seen[kCases] = {0, 0, 0};
    char text[256];
    for (int i = 0; i < kCases; ++i) {
        CloseHandle(threads[i]);
        expect(calls[i].result == RESULT_FAILED, "a call without a reply returns -1");
        /* The queue is shared and the calls end in no fixed order, so the text taken here need not
           belong to handle i. The texts are therefore counted and not matched to cases. A failure
           without words still queues an empty text, which also gives 0. */
        if (nextText(calls[i].handle, text, sizeof text) != 0) continue;
        for (int k = 0; k < kCases; ++k) seen[k] += strcmp(text, texts[k]) == 0;
    }
    /* Two rounds suffice: texts[2] equals texts[0], so seen[2] repeats seen[0]. The two silent
       cases give "" twice and the closing one gives its message once. */
    for (int k = 0; k < 2; ++k) {
        char what[128];
        snprintf(what, sizeof what, "failure text \"%s\" as often as expected", texts[k]);
        expect(seen[k] == (k == 0 ? 2 : 1), what);
    }
    for (int i = 0; i < kCases; ++i) {
        TARNO_close_handle(calls[i].handle);
        joinPeer(&peers[i]);
    }
}

/* The calling thread's own failure text: eight threads, each on a peer that
 * refuses with its own port. */
typedef struct OwnFailure {
    TARNO_HANDLE handle;
    int32_t port;
    /* Each thread counts in its own struct, so no lock is needed; the sums are taken after all
       threads have ended. */
    int wrong;
} OwnFailure;

static DWORD WINAPI refuseRepeatedly(void* argument) {
    OwnFailure* call = (OwnFailure*)argument;
    char own[128];
    char text[128];
    /* The port number at the end tells the threads apart: a peer on port 50001 gives "ERROR
       50001", so a text from another thread's call would not compare equal. */
    snprintf(own, sizeof own, "MEASure:IDLE" REFUSAL "ERROR %d", (int)call->port);
    for (int i = 0; i < 50; ++i) {
        if (TARNO_Idle(call->handle) != RESULT_REJECTED) ++call->wrong;
        /* Called on the thread that made the failed call, because the text it returns is kept per
           thread. */
        if (TARNO_GetLastFailure(text, sizeof text) != 0 || strcmp(text, own) != 0) ++call->wrong;
    }
    return 0;
}

static void checkOwnFailureTexts(void) {
    enum { kThreads = 8 };
    Peer peers[kThreads];
    OwnFailure calls[kThreads];
    HANDLE threads[kThreads];
    for (int i = 0; i < kThreads; ++i) {
        calls[i].handle = openPeer(&peers[i], ANSWER_ERROR_NAMED);
        /* Valid after openPeer, since startPeer fills in the port. */
        calls[i].port = peers[i].port;
        calls[i].wrong = 0;
        if (calls[i].handle == NULL) return;
    }
    for (int i = 0; i < kThreads; ++i)
        threads[i] = CreateThread(NULL, 0, refuseRepeatedly, &calls[i], 0, NULL);
    WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
    int wrong = 0;
    for (int i = 0; i < kThreads; ++i) {
        CloseHandle(threads[i]);
        wrong += calls[i].wrong;
        TARNO_close_handle(calls[i].handle);
        joinPeer(&peers[i]);
    }
    char text[128];
    /* TARNO_GetLastFailure leaves the shared queue as it is, so the refusals of the 8 threads, 50
       each, are drained here before the next scenario reads it. */
    while (nextText((TARNO_HANDLE)text, text, sizeof text) == 0) {
    }
    expect(wrong == 0, "each of 8 threads reads the failure text of its own calls");
}

typedef struct CancelledCall {
    TARNO_HANDLE handle;
    int32_t result;
    char text[64];
} CancelledCall;

static DWORD WINAPI idleAndOwnText(void* argument) {
    CancelledCall* call = (CancelledCall*)argument;
    call->result = TARNO_Idle(call->handle);
    if (TARNO_GetLastFailure(call->text, sizeof call->text) != 0) strcpy(call->text, "<none>");
    return 0;
}

/* The reply time-out on a silent peer, then cancel of a call in progress and
 * of one in line; the cancelled command's late reply (a data line) reaches
 * no later call. */
static void checkReplyTimeoutAndCancel(void) {
    Peer silent;
    TARNO_HANDLE handle = openPeer(&silent, STAY_SILENT);
    if (handle == NULL) return;
    expect(TARNO_SetReplyTimeout(handle, 0) == -1 && TARNO_SetReplyTimeout(handle, 3600001) == -1 &&
               TARNO_SetReplyTimeout(NULL, 300) == -1 && TARNO_Cancel(NULL) == -1,
           "TARNO_SetReplyTimeout and TARNO_Cancel refuse null handles and values out of range");
    expect(TARNO_SetReplyTimeout(handle, 300) == 0, "TARNO_SetReplyTimeout(300) returns 0");
    const DWORD start = GetTickCount();
    expect(TARNO_Idle(handle) == RESULT_FAILED, "a silent peer fails the call after the reply time-out");
    /* Unsigned subtraction stays right even if the tick count wraps during the call. */
    const DWORD took = GetTickCount() - start;
    /* The lower bound is below 300 because the tick count moves in steps of some 10 to 16 ms; the
       upper one leaves room for a busy machine. */
    expect(took >= 250 && took < 3000, "the call took about 300 ms");
    TARNO_close_handle(handle);
    joinPeer(&silent);

    Peer held;
    handle = openPeer(&held, HOLD_FIRST);
    if (handle == NULL) return;
    CancelledCall calls[2] = {{handle, 0, ""}, {handle, 0, ""}};
    HANDLE threads[2];
    threads[0] = CreateThread(NULL, 0, idleAndOwnText, &calls[0], 0, NULL);
    /* Gives the first call time to send its line and start waiting for the held reply, so that the
       second call on the same handle has to queue behind it. The second sleep gives that one time
       to get in line. */
    Sleep(300);
    threads[1] = CreateThread(NULL, 0, idleAndOwnText, &calls[1], 0, NULL);
    Sleep(300);
    const DWORD cancelled = GetTickCount();
    /* One cancel is expected to end both calls, the one that waits for its reply and the one
       behind it. */
    expect(TARNO_Cancel(handle) == 0, "TARNO_Cancel returns 0");
    WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    expect(GetTickCount() - cancelled < 500, "the cancelled calls return within half a second");
    for (int i = 0; i < 2; ++i) {
        CloseHandle(threads[i]);
        expect(calls[i].result == RESULT_FAILED && strcmp(calls[i].text, "Command cancelled") == 0,
               "a cancelled call returns -1 with the text \"Command cancelled\"");
    }
    char text[64];
    /* Clears the texts that the timed-out and cancelled calls left in the shared queue. */
    while (nextText(handle, text, sizeof text) == 0) {
    }
    CancelledCall next = {handle, 0, ""};
    HANDLE thread = CreateThread(NULL, 0, idleAndOwnText, &next, 0, NULL);
    Sleep(300); /* written: the late reply comes while it waits */
    /* The peer now sends "late,data" for the cancelled command and goes on to the lines still
       unread, which get OK. The new call must skip the first reply. This has to happen within the
       peer's 10 s wait, or the late reply would go out on its own. */
    SetEvent(held.release);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    expect(next.result == RESULT_OK, "the call after a cancel gets its own reply, not the late one");
    TARNO_close_handle(handle);
    joinPeer(&held);
}

static void checkRefusedConnection(void) {
    Peer peer;
    /* Started without a thread, just to obtain a port number that was free a moment ago. */
    if (!startPeer(&peer, STAY_SILENT, 0)) return;
    closesocket(peer.listener); /* the port now has no listener */
    char text[64];
    expect(TARNO_open_socket("127.0.0.1", peer.port) == NULL,
           "TARNO_open_socket to a closed port gives NULL");
    expect(SC_Connect("127.0.0.1", peer.port) == TARNO_INVALID_SOCKET,
           "SC_Connect to a closed port gives the invalid socket");
    /* The .invalid top-level domain is reserved and never resolves, so the result does not depend
       on the network. */
    expect(SC_Connect("no-such-host.invalid", 5025) == TARNO_INVALID_SOCKET,
           "SC_Connect to a name that does not resolve gives the invalid socket");
    expect(nextText((TARNO_HANDLE)text, text, sizeof text) == -1, "a failed open queues no text");
}

static void checkSocketClient(void) {
    Peer peer;
    if (!startPeer(&peer, CLOSE_AFTER_FIRST_LINE, 1)) return;
    TARNO_SOCKET socket = SC_Connect("127.0.0.1", peer.port);
    expect(socket != TARNO_INVALID_SOCKET, "SC_Connect connects");
    char data[2500];
    memset(data, 'x', sizeof data);
    /* CR LF at the very end makes the 2500 bytes a single line, so the peer closes after the last
       byte and not in the middle. */
    data[sizeof data - 2] = '\r';
    data[sizeof data - 1] = '\n';
    char buffer[16];
    expect(SC_Send(socket, data, 0) == 0, "SC_Send of nothing returns 0");
    expect(SC_Send(socket, data, sizeof data) == 0, "SC_Send of 2500 bytes returns 0");
    /* The peer closes by itself here, so the join can come before SC_Disconnect. It also makes
       sure that the close has happened before SC_Receive is tried. */
    joinPeer(&peer);
    expect(peer.received == sizeof data, "the peer received all 2500 bytes");
    expect(SC_Receive(socket, buffer, sizeof buffer) == -1, "SC_Receive after the peer closed returns -1");
    expect(SC_Disconnect(socket) == 0, "SC_Disconnect returns 0");
    /* A Winsock error comes back as its negated code, while the peer's orderly close above gives
       plain -1. */
    expect(SC_Send(socket, data, 4) == -10038, "SC_Send on a closed socket returns -10038 (WSAENOTSOCK)");
    expect(SC_Disconnect(socket) == 0, "SC_Disconnect of a closed socket returns 0");

    if (!startPeer(&peer, STAY_SILENT, 1)) return;
    socket = SC_Connect("127.0.0.1", peer.port);
    /* Winsock takes SO_RCVTIMEO as a DWORD in milliseconds, not as a timeval. */
    const DWORD timeout = 300;
    setsockopt((SOCKET)socket, SOL_SOCKET, SO_RCVTIMEO, (const char*)&timeout, sizeof timeout);
    expect(SC_Receive(socket, buffer, sizeof buffer) == -10060,
           "SC_Receive past SO_RCVTIMEO returns -10060 (WSAETIMEDOUT)");
    /* Must precede the join: a silent peer stays in recv until this side closes. */
    expect(SC_Disconnect(socket) == 0, "SC_Disconnect returns 0");
    joinPeer(&peer);
}

static void checkNoInstrumentAttached(void) {
    char buffer[64];
    memset(buffer, 0x55, sizeof buffer);
    expect(TARNO_list(buffer, 3) == -1 && (unsigned char)buffer[0] == 0x55,
           "TARNO_list with size 3 gives -1 and leaves the buffer alone");
    expect(TARNO_list(NULL, 64) == -1, "TARNO_list with no buffer gives -1");
    const int32_t count = TARNO_list(buffer, sizeof buffer);
    expect(count >= 0, "TARNO_list finds no failure");
    /* Checked when the list is empty, because a machine with an instrument attached may rightly
       list it. */
    if (count == 0) expect(buffer[0] == 0 && buffer[sizeof buffer - 1] == 0, "an empty list is all zeros");
    expect(TARNO_open_sn("TS0001") == NULL && TARNO_open_sn("") == NULL && TARNO_open_sn(NULL) == NULL,
           "TARNO_open_sn of an unknown, empty or no serial number gives NULL");
    expect(TARNO_open_sn("COM99") == NULL && TARNO_open_sn("\\\\.\\COM199") == NULL,
           "TARNO_open_sn of a port that does not exist gives NULL");
    expect(nextText((TARNO_HANDLE)buffer, buffer, sizeof buffer) == -1, "a failed open queues no text");
}

/* Winsock's start count, read through the socket client: SC_Release
 * succeeds once for each start still standing, then fails. */
static void expectWinsockStarts(int starts, const char* what) {
    /* The loop may succeed once more than starts, which is enough to expose a surplus: with starts
       1 and two standing, released reaches 2 and the check fails. Counting uses the starts up, so
       when the check passes the next one begins from none. */
    int released = 0;
    while (released <= starts && SC_Release() == 0) ++released;
    expect(released == starts, what);
}

/* Who starts and cleans up Winsock, in a process where nothing else does. */
static int runWinsockLifecycle(void) {
    /* Holds because main enters this mode before its own WSAStartup, which would otherwise count
       as a start. */
    expect(SC_Release() == -1, "SC_Release without a start returns -1: loading the DLL starts no Winsock");
    expect(SC_Init() == 0, "SC_Init returns 0");
    expectWinsockStarts(1, "SC_Init starts Winsock once");
    expect(TARNO_Init(0) == 0 && TARNO_Init(0) == 0, "TARNO_Init(0) twice returns 0");
    expect(TARNO_Release() == 0, "TARNO_Release returns 0");
    /* Two starts less one release leave one. */
    expectWinsockStarts(1, "TARNO_Init(0) and TARNO_Release start and clean up in pairs");
    expect(TARNO_Release() == 0, "TARNO_Release without a start still returns 0");
    expect(TARNO_Init(1) == 0 && TARNO_Init(0) == 0, "TARNO_Init(0) in simulation mode returns 0");
    expect(TARNO_Release() == 0, "TARNO_Release in simulation mode returns 0");
    /* The start made by TARNO_Init(0) is still standing after TARNO_Release, unlike in the pair
       above, so the count is 1 and not 0. */
    expectWinsockStarts(1, "TARNO_Init(0) in simulation mode starts Winsock, TARNO_Release leaves it");
    printf("%s\n", failures == 0 ? "Winsock lifecycle done" : "Winsock lifecycle FAILED");
    return failures == 0 ? 0 : 1;
}

static int runSimulation(void) {
    expect(TARNO_Init(1) == 0, "TARNO_Init(1) returns 0");
    char buffer[200];
    memset(buffer, 0x55, sizeof buffer);
    /* The list does not fit in 100 bytes, yet the count is still 3. Byte 99 is zeroed and byte 100
       keeps its fill, so writing stops exactly at the given size. */
    expect(TARNO_list(buffer, 100) == 3 && buffer[0] == 0 && buffer[99] == 0 &&
               (unsigned char)buffer[100] == 0x55,
           "TARNO_list(100) gives 3 and 100 zeros");
    expect(TARNO_list(buffer, sizeof buffer) == 3 && buffer[0] != 0 && buffer[sizeof buffer - 1] == 0,
           "TARNO_list(200) gives 3, the list and zeros");
    expect(TARNO_list(NULL, 200) == 3, "TARNO_list(NULL) gives 3");
    TARNO_HANDLE byAddress = TARNO_open_socket("nowhere", -5);
    TARNO_HANDLE bySerial = TARNO_open_sn("");
    expect(byAddress != NULL && bySerial != NULL,
           "both open functions give a handle whatever their arguments");
    /* Keeps a failed open, already counted above, from sending null handles into the checks below. */
    if (byAddress != NULL && bySerial != NULL) {
        expect(TARNO_Idle(byAddress) == RESULT_OK && TARNO_Idle(bySerial) == RESULT_OK, "TARNO_Idle gives 0");
        expect(TARNO_SetTCPTimeout(byAddress, 100) == -1,
               "TARNO_SetTCPTimeout on a simulated handle gives -1");
        expect(TARNO_SetPressure(bySerial, -0.0f) == RESULT_OK, "TARNO_SetPressure(-0) gives 0");
    }
    TARNO_close_handle(byAddress);
    TARNO_close_handle(bySerial);
    expect(TARNO_Release() == 0, "TARNO_Release returns 0");
    printf("%s\n", failures == 0 ? "simulation scenarios done" : "simulation scenarios FAILED");
    return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    /* Unbuffered, so the results printed so far survive if a later call ends the process abruptly. */
    setvbuf(stdout, NULL, _IONBF, 0);
    /* Both modes branch off before WSAStartup, so they run in a process where this program has not
       started Winsock. */
    if (argc == 2 && strcmp(argv[1], "simulate") == 0) return runSimulation();
    if (argc == 2 && strcmp(argv[1], "winsock") == 0) return runWinsockLifecycle();
    /* The scripted peer's own Winsock; the library's comes with TARNO_Init. */
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    checkCallingConvention();
    checkNullArguments();
    expect(TARNO_Init(0) == 0, "TARNO_Init(0) returns 0");
    checkReplyAndRefusal();
    checkNumberTexts("C");
    /* A locale that is not installed gives NULL, and the case is then reported as skipped and not
       as failed. */
    if (setlocale(LC_ALL, "German_Germany.1252") != NULL) {
        char local[16];
        snprintf(local, sizeof local, "%.1f", 2.5);
        /* Proves that the comma is in effect; without it the run below would only repeat the "C"
           one. */
        expect(strcmp(local, "2,5") == 0, "the German locale writes a decimal comma");
        checkNumberTexts("German");
        /* The locale applies to the whole process, so it is put back before the scenarios that
           follow. */
        setlocale(LC_ALL, "C");
    } else {
        printf("skipped: no German locale\n");
    }
    checkRefusedConnection();
    checkSocketClient();
    checkNoInstrumentAttached();
    checkFailedExchanges();
    checkOwnFailureTexts();
    checkReplyTimeoutAndCancel();
    expect(TARNO_Release() == 0, "TARNO_Release returns 0");
    /* Pairs with this program's own WSAStartup and comes last, after the peers' sockets are done
       with. */
    WSACleanup();
    printf("%s\n", failures == 0 ? "TCP scenarios done" : "TCP scenarios FAILED");
    return failures == 0 ? 0 : 1;
}

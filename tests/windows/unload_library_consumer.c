/* Frees the DLL with a simulated handle still open, as a test host that
 * aborts a run does: LoadLibrary, TARNO_Init(1), open, FreeLibrary. The
 * handle's threads go on running DLL code, so the DLL must stay loaded. No
 * instrument call comes before the FreeLibrary: a thread's first call keeps
 * the DLL referenced until that thread ends (the C++ runtime's hold for the
 * thread's own state), which would hide a DLL that does not keep itself
 * loaded. With "reload" the DLL is loaded again and must be the same module
 * with its state: in simulation mode without another TARNO_Init, and the
 * first handle still usable. "tcp": the same as "once" with a TCP handle on
 * a loopback listener of this program's own. "unused": a DLL that opened no handle is
 * unloaded by FreeLibrary. Exits 0 only when every step gave what the header
 * promises. */
#include <stdio.h>
#include <string.h>
/* winsock2.h brings windows.h in after itself. */
#include <winsock2.h>

#include "consumer_checks.h"
#include "tarno.h"

typedef int32_t(TARNO_CALL* InitFunction)(int32_t);
typedef TARNO_HANDLE(TARNO_CALL* OpenSocketFunction)(const char*, int32_t);
typedef void(TARNO_CALL* CloseFunction)(TARNO_HANDLE);
typedef int32_t(TARNO_CALL* InfoFunction)(TARNO_HANDLE, InfoRecord*);
typedef int32_t(TARNO_CALL* ListFunction)(char*, int32_t);

static const char* const kLibrary = "TARNO.CommandLibrary.dll";

struct Library {
    HMODULE module;
    InitFunction init;
    OpenSocketFunction openSocket;
    CloseFunction closeHandle;
    InfoFunction info;
    ListFunction list;
};

static int load(struct Library* library) {
    memset(library, 0, sizeof *library);
    library->module = LoadLibraryA(kLibrary);
    if (library->module == NULL) {
        printf("FAILED: LoadLibrary (error %lu)\n", (unsigned long)GetLastError());
        ++failures;
        return 0;
    }
    library->init = (InitFunction)(void*)GetProcAddress(library->module, "TARNO_Init");
    library->openSocket = (OpenSocketFunction)(void*)GetProcAddress(library->module, "TARNO_open_socket");
    library->closeHandle = (CloseFunction)(void*)GetProcAddress(library->module, "TARNO_close_handle");
    library->info = (InfoFunction)(void*)GetProcAddress(library->module, "TARNO_Info");
    library->list = (ListFunction)(void*)GetProcAddress(library->module, "TARNO_list");
    const int found = library->init != NULL && library->openSocket != NULL && library->closeHandle != NULL &&
                      library->info != NULL && library->list != NULL;
    expect(found, "every entry point is found");
    return found;
}

/* A simulated instrument answers TARNO_Info with its serial number. */
static int answers(const struct Library* library, TARNO_HANDLE handle) {
    InfoRecord identity;
    memset(&identity, 0, sizeof identity);
    return library->info(handle, &identity) == RESULT_OK && strcmp(identity.serial_number, "TS0001") == 0;
}

/* A listener on a free loopback port; INVALID_SOCKET when none was made. */
static SOCKET listenOnLoopback(int32_t* port) {
    WSADATA data;
    struct sockaddr_in address;
    int length = sizeof address;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return INVALID_SOCKET;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener == INVALID_SOCKET || bind(listener, (struct sockaddr*)&address, sizeof address) != 0 ||
        listen(listener, 4) != 0 || getsockname(listener, (struct sockaddr*)&address, &length) != 0) {
        return INVALID_SOCKET;
    }
    *port = ntohs(address.sin_port);
    return listener;
}

static int stillLoaded(void) {
    return GetModuleHandleA(kLibrary) != NULL;
}

int main(int argc, char** argv) {
    const char* mode = argc == 2 ? argv[1] : "";
    if (strcmp(mode, "once") != 0 && strcmp(mode, "reload") != 0 && strcmp(mode, "tcp") != 0 &&
        strcmp(mode, "unused") != 0) {
        fprintf(stderr, "usage: unload_library_consumer once|reload|tcp|unused\n");
        return 2;
    }
    struct Library first;
    if (!load(&first)) return 1;
    if (strcmp(mode, "tcp") == 0) {
        int32_t port = 0;
        const SOCKET listener = listenOnLoopback(&port);
        expect(listener != INVALID_SOCKET, "a loopback listener");
        expect(first.init(0) == 0, "TARNO_Init(0) returns 0");
        TARNO_HANDLE handle = listener != INVALID_SOCKET ? first.openSocket("127.0.0.1", port) : NULL;
        expect(handle != NULL, "a TCP handle opens");
        expect(FreeLibrary(first.module) != 0, "FreeLibrary with the handle open succeeds");
        expect(stillLoaded(), "the DLL stays loaded while the handle's watch may report");
        /* The listener's end closes: the watch reports the end of stream. */
        closesocket(listener);
        Sleep(500);
        printf("%s\n",
               failures == 0 ? "unload with an open handle done" : "unload with an open handle FAILED");
        return failures == 0 ? 0 : 1;
    }
    expect(first.init(1) == 0, "TARNO_Init(1) returns 0");
    if (strcmp(mode, "unused") == 0) {
        char devices[256];
        expect(first.list(devices, sizeof devices) == 3, "TARNO_list lists the simulated instruments");
        expect(FreeLibrary(first.module) != 0, "FreeLibrary succeeds");
        expect(!stillLoaded(), "a DLL that opened no handle is unloaded");
        printf("%s\n", failures == 0 ? "unload without handles done" : "unload without handles FAILED");
        return failures == 0 ? 0 : 1;
    }

    /* Any host and port: simulation mode opens a simulated instrument. */
    TARNO_HANDLE handle = first.openSocket("simulated", 1);
    expect(handle != NULL, "a simulated handle opens");
    expect(FreeLibrary(first.module) != 0, "FreeLibrary with the handle open succeeds");
    expect(stillLoaded(), "the DLL stays loaded while the handle's threads may run");
    /* The handle's threads run on meanwhile: an unloaded DLL would crash. */
    Sleep(500);

    if (strcmp(mode, "reload") == 0) {
        struct Library second;
        if (!load(&second)) return 1;
        expect(second.module == first.module, "the reload gives the same module");
        expect(handle != NULL && answers(&second, handle), "the first handle still answers");
        TARNO_HANDLE another = second.openSocket("simulated", 1);
        expect(another != NULL && answers(&second, another),
               "without TARNO_Init the reload is still simulating");
        if (another != NULL) second.closeHandle(another);
        if (handle != NULL) second.closeHandle(handle);
        expect(!answers(&second, handle), "the first handle is closed");
        expect(FreeLibrary(second.module) != 0, "the second FreeLibrary succeeds");
        expect(stillLoaded(), "the DLL stays loaded after the second FreeLibrary too");
    }
    printf("%s\n", failures == 0 ? "unload with an open handle done" : "unload with an open handle FAILED");
    return failures == 0 ? 0 : 1;
}

/* An application that loads the library at run time and unloads it, over
 * and over, with TCP and simulated handles opened and closed in between, and
 * handles left open: the library's threads (the idle watcher's, a simulated
 * instrument's) outlive a dlclose, so the library must stay mapped, and a
 * load after it is the same library with its state. Exits 0 only when every
 * step gave what the header promises. */
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tarno.h"

typedef int32_t (*init_fn)(int32_t);
typedef int32_t (*release_fn)(void);
typedef TARNO_HANDLE (*open_socket_fn)(const char*, int32_t);
typedef void (*close_handle_fn)(TARNO_HANDLE);
typedef int32_t (*info_fn)(TARNO_HANDLE, InfoRecord*);
typedef int32_t (*idle_fn)(TARNO_HANDLE);

struct library {
    void* module;
    init_fn init;
    release_fn release;
    open_socket_fn open_socket;
    close_handle_fn close_handle;
    info_fn info;
    idle_fn idle;
};

static int failures = 0;

static void expect(int condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

static int listen_on_loopback(int* port) {
    struct sockaddr_in address = {0};
    socklen_t length = sizeof address;
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener < 0 || bind(listener, (struct sockaddr*)&address, sizeof address) != 0 ||
        listen(listener, 4) != 0 || getsockname(listener, (struct sockaddr*)&address, &length) != 0) {
        return -1;
    }
    *port = ntohs(address.sin_port);
    return listener;
}

static int load(const char* path, struct library* library) {
    memset(library, 0, sizeof *library);
    library->module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library->module == NULL) {
        fprintf(stderr, "FAILED: dlopen: %s\n", dlerror());
        ++failures;
        return 0;
    }
    library->init = (init_fn)(uintptr_t)dlsym(library->module, "TARNO_Init");
    library->release = (release_fn)(uintptr_t)dlsym(library->module, "TARNO_Release");
    library->open_socket = (open_socket_fn)(uintptr_t)dlsym(library->module, "TARNO_open_socket");
    library->close_handle = (close_handle_fn)(uintptr_t)dlsym(library->module, "TARNO_close_handle");
    library->info = (info_fn)(uintptr_t)dlsym(library->module, "TARNO_Info");
    library->idle = (idle_fn)(uintptr_t)dlsym(library->module, "TARNO_Idle");
    const int found = library->init != NULL && library->release != NULL && library->open_socket != NULL &&
                      library->close_handle != NULL && library->info != NULL && library->idle != NULL;
    expect(found, "every entry point is found");
    return found;
}

static void unload(struct library* library, const char* what) {
    expect(dlclose(library->module) == 0, what);
}

static int still_mapped(const char* path) {
    void* module = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (module == NULL) return 0;
    dlclose(module);
    return 1;
}

/* A simulated instrument answers TARNO_Info with its serial number. */
static int simulated_answers(const struct library* library, TARNO_HANDLE handle) {
    InfoRecord identity;
    memset(&identity, 0, sizeof identity);
    return handle != NULL && library->info(handle, &identity) == RESULT_OK &&
           strcmp(identity.serial_number, "TS0001") == 0;
}

int main(int argc, char** argv) {
    int port = 0;
    const int listener = listen_on_loopback(&port);
    if (argc != 2 || listener < 0) {
        fprintf(stderr, "usage: test_unload LIBRARY (and a loopback listener)\n");
        return 2;
    }
    const char* path = argv[1];
    struct library library;

    /* A TCP handle opened and closed. */
    if (!load(path, &library)) return 1;
    expect(library.init(0) == 0, "TARNO_Init(0)");
    TARNO_HANDLE tcp = library.open_socket("127.0.0.1", port);
    expect(tcp != NULL, "a TCP handle opens");
    if (tcp != NULL) library.close_handle(tcp);
    library.release();
    unload(&library, "dlclose after a closed TCP handle");
    expect(still_mapped(path), "the library stays mapped after a dlclose");

    /* A TCP handle left open across the dlclose: its peer then closes, which
     * the idle watcher reports while the library is unloaded. */
    if (!load(path, &library)) return 1;
    tcp = library.open_socket("127.0.0.1", port);
    expect(tcp != NULL, "a second TCP handle opens");
    /* The listener's queue holds the first handle's connection, then this
     * one's. */
    const int first_peer = accept(listener, NULL, NULL);
    const int second_peer = accept(listener, NULL, NULL);
    unload(&library, "dlclose with a TCP handle open");
    if (first_peer >= 0) close(first_peer);
    if (second_peer >= 0) close(second_peer);
    expect(still_mapped(path), "the library stays mapped with a TCP handle open");

    /* Loaded again: the handle is still live (its connection gone), then
     * simulated handles opened and closed. */
    if (!load(path, &library)) return 1;
    expect(tcp != NULL && library.idle(tcp) == RESULT_FAILED,
           "the open TCP handle finds its connection gone");
    if (tcp != NULL) library.close_handle(tcp);
    expect(library.idle(tcp) == RESULT_FAILED, "the TCP handle is closed");
    expect(library.init(1) == 0, "TARNO_Init(1)");
    for (int i = 0; i < 3; ++i) {
        TARNO_HANDLE simulated = library.open_socket("simulated", 1);
        expect(simulated_answers(&library, simulated), "a simulated handle answers");
        if (simulated != NULL) library.close_handle(simulated);
    }
    unload(&library, "dlclose after closed simulated handles");

    /* Still simulating without another TARNO_Init; a simulated handle left
     * open at dlclose and at exit. */
    if (!load(path, &library)) return 1;
    TARNO_HANDLE simulated = library.open_socket("simulated", 1);
    expect(simulated_answers(&library, simulated), "the reloaded library still simulates");
    unload(&library, "dlclose with a simulated handle open");
    expect(still_mapped(path), "the library stays mapped with a simulated handle open");
    close(listener);
    if (failures != 0) return 1;
    puts("loaded, used and unloaded four times");
    return 0;
}

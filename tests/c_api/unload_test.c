/* An application that loads the library at run time and unloads it after
 * using a TCP handle: the library's idle-watching thread outlives the handle,
 * so the library must stay mapped, and it must work again when loaded anew. */
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

typedef void* (*open_socket_fn)(const char*, int32_t);
typedef void (*close_handle_fn)(void*);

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

/* Loads the library, opens and closes one TCP handle, unloads it. */
static int use_once(const char* path, int port) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 0;
    }
    open_socket_fn open_socket = (open_socket_fn)(uintptr_t)dlsym(library, "TARNO_open_socket");
    close_handle_fn close_handle = (close_handle_fn)(uintptr_t)dlsym(library, "TARNO_close_handle");
    void* handle = open_socket != NULL && close_handle != NULL ? open_socket("127.0.0.1", port) : NULL;
    const int used = handle != NULL;
    if (used) {
        close_handle(handle);
    } else {
        fprintf(stderr, "the TCP handle did not open\n");
    }
    return dlclose(library) == 0 && used;
}

int main(int argc, char** argv) {
    int port = 0;
    const int listener = listen_on_loopback(&port);
    if (argc != 2 || listener < 0) {
        fprintf(stderr, "usage: test_unload LIBRARY (and a loopback listener)\n");
        return 2;
    }
    if (!use_once(argv[1], port)) return 1;
    if (dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD) == NULL) {
        fprintf(stderr, "the library was unmapped while its thread lives\n");
        return 1;
    }
    if (!use_once(argv[1], port)) return 1;
    close(listener);
    puts("loaded, used and unloaded twice");
    return 0;
}

/* An application that releases the library while a TCP handle is still open
 * (TARNO_Release closes no handle): the handle keeps its connection, and
 * closing it later leaves alone a socket that the application opened since.
 * Talks to a tarno-sim server at the host and port of its arguments; exits 0
 * only when every step gave what the header promises. */
#include <stdio.h>
#include <stdlib.h>

#include "consumer_checks.h"
#include "tarno.h"

int main(int argc, char** argv) {
    const char* host = NULL;
    int32_t port = 0;
    if (!hostAndPort(argc, argv, "open_handle_across_release", &host, &port)) return 2;
    /* The application's only start of the network stack. */
    expect(TARNO_Init(0) == 0, "TARNO_Init(0) returns 0");
    TARNO_HANDLE handle = TARNO_open_socket(host, port);
    expect(handle != NULL, "TARNO_open_socket connects to tarno-sim");
    if (handle == NULL) return 1;
    expect(TARNO_Idle(handle) == RESULT_OK, "TARNO_Idle succeeds");
    expect(TARNO_Release() == 0, "TARNO_Release returns 0");
    expect(TARNO_Idle(handle) == RESULT_OK, "TARNO_Idle still succeeds on the handle left open");
    char text[256];
    while (TARNO_GetError(handle, text, sizeof text) == 0) printf("failure text: %s\n", text);

    expect(SC_Init() == 0, "SC_Init starts the network stack again");
    TARNO_SOCKET own = SC_Connect(host, port);
    expect(own != TARNO_INVALID_SOCKET, "SC_Connect connects to tarno-sim");
    TARNO_close_handle(handle);
    if (own != TARNO_INVALID_SOCKET) {
        static const char line[] = "MEASure:IDLE\r\n";
        const int32_t sent = SC_Send(own, line, (int32_t)(sizeof line - 1));
        printf("SC_Send after closing the handle: %d\n", (int)sent);
        expect(sent == 0, "closing the handle leaves the application's socket open");
        SC_Disconnect(own);
    }
    expect(SC_Release() == 0, "SC_Release returns 0");
    printf("%s\n", failures == 0 ? "release with an open handle done" : "release with an open handle FAILED");
    return failures == 0 ? 0 : 1;
}

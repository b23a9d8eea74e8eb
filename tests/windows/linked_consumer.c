/* Linked through an import library: talks to a tarno-sim server at the host
 * and port of its arguments, once through an instrument handle and once
 * through the bare socket client. Exits 0 only when both round trips gave
 * the server's answers. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "consumer_checks.h"
#include "tarno.h"

/* Receives until a CR LF ends the line, or the buffer is full. */
static int receiveLine(TARNO_SOCKET socket, char* line, int capacity) {
    int length = 0;
    while (length < capacity - 1) {
        int32_t count = SC_Receive(socket, line + length, capacity - 1 - length);
        if (count <= 0) return -1;
        length += count;
        line[length] = '\0';
        if (length >= 2 && strcmp(line + length - 2, "\r\n") == 0) return length - 2;
    }
    return -1;
}

int main(int argc, char** argv) {
    const char* host = NULL;
    int32_t port = 0;
    if (!hostAndPort(argc, argv, "linked_consumer", &host, &port)) return 2;

    expect(TARNO_Init(0) == 0, "TARNO_Init(0) returns 0");
    TARNO_HANDLE handle = TARNO_open_socket(host, port);
    expect(handle != NULL, "TARNO_open_socket connects to tarno-sim");
    if (handle != NULL) {
        char value[TARNO_TEXT_CAPACITY];
        expect(TARNO_GetConfig(handle, "speed", value) == RESULT_OK, "TARNO_GetConfig succeeds");
        expect(strcmp(value, "50") == 0, "speed is 50");
        int32_t remaining = 0;
        expect(TARNO_WarmUp(handle, &remaining) == RESULT_OK, "TARNO_WarmUp succeeds");
        expect(TARNO_SetTCPTimeout(handle, 5000) == 0, "TARNO_SetTCPTimeout succeeds on a TCP handle");
        InfoRecord identity;
        memset(&identity, 0, sizeof identity);
        expect(TARNO_Info(handle, &identity) == RESULT_OK, "TARNO_Info succeeds");
        printf("serial number %s\n", identity.serial_number);
        TARNO_close_handle(handle);
    }
    expect(TARNO_Release() == 0, "TARNO_Release returns 0");

    expect(SC_Init() == 0, "SC_Init returns 0");
    TARNO_SOCKET socket = SC_Connect(host, port);
    expect(socket != TARNO_INVALID_SOCKET, "SC_Connect connects to tarno-sim");
    if (socket != TARNO_INVALID_SOCKET) {
        static const char query[] = "SYSTem:CONFig? speed\r\n";
        expect(SC_Send(socket, query, (int32_t)strlen(query)) == 0, "SC_Send sends the query");
        char line[256];
        const int length = receiveLine(socket, line, sizeof line);
        expect(length == 2 && strncmp(line, "50", 2) == 0, "SC_Receive gives the answer 50");
        expect(SC_Disconnect(socket) == 0, "SC_Disconnect returns 0");
    }
    expect(SC_Connect(host, 0) == TARNO_INVALID_SOCKET, "SC_Connect to port 0 fails");
    expect(SC_Release() == 0, "SC_Release returns 0");
    printf("%s\n", failures == 0 ? "round trip done" : "round trip FAILED");
    return failures == 0 ? 0 : 1;
}

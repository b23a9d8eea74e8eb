/* N TARNO_Idle calls on a TCP handle to the tarno-sim at 127.0.0.1:PORT:
 *   idle_requests PORT N
 * Counted by scripts/wine-requests.sh against a raw Winsock client. */
#include <stdio.h>
#include <stdlib.h>

#include "tarno.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int port = atoi(argv[1]), count = atoi(argv[2]);
    if (TARNO_Init(0) != 0) return 1;
    TARNO_HANDLE handle = TARNO_open_socket("127.0.0.1", port);
    if (handle == NULL) return 1;
    for (int i = 0; i < count; ++i) {
        if (TARNO_Idle(handle) != RESULT_OK) return 1;
    }
    TARNO_close_handle(handle);
    TARNO_Release();
    printf("%d calls\n", count);
    return 0;
}

/* Drives the library from C: opens a simulated instrument, reads its identity
 * and one data record, and shows how failures are reported. */
#include <stdio.h>

#include "tarno.h"

static void reportFailure(TARNO_HANDLE handle, const char* function, int32_t result) {
    char text[512];
    fprintf(stderr, "%s returned %d\n", function, result);
    while (TARNO_GetError(handle, text, (int32_t)sizeof text) == 0) fprintf(stderr, "  %s\n", text);
}

int main(void) {
    TARNO_Init(1); /* simulated instruments */
    TARNO_HANDLE handle = TARNO_open_socket("any", 0);
    if (handle == NULL) return 1;

    InfoRecord info;
    int32_t result = TARNO_Info(handle, &info);
    if (result == RESULT_OK) {
        printf("instrument %.64s, firmware %.64s\n", info.serial_number, info.firmware_revision);
    } else {
        reportFailure(handle, "TARNO_Info", result);
    }

    FetchDataRecord data;
    result = TARNO_FetchData(handle, &data);
    if (result == RESULT_OK) {
        printf("record %d at %lld ms, status %d\n", data.counter, (long long)data.timestamp, data.status);
    } else {
        reportFailure(handle, "TARNO_FetchData", result);
    }

    TARNO_close_handle(handle);
    TARNO_Release();
    return 0;
}

/* An application of the installed library: one round trip to a simulated
 * instrument. Exits 0 only when the identity and two data records came back
 * and the record counter advanced. */
#include <stdio.h>

#include "tarno.h"

int main(void) {
    TARNO_Init(1);
    TARNO_HANDLE handle = TARNO_open_socket("any", 0);
    if (handle == NULL) {
        fprintf(stderr, "no simulated instrument\n");
        return 1;
    }
    int status = 1;
    InfoRecord info;
    FetchDataRecord first;
    FetchDataRecord second;
    if (TARNO_Info(handle, &info) != RESULT_OK || info.serial_number[0] == '\0') {
        fprintf(stderr, "TARNO_Info failed\n");
    } else if (TARNO_FetchData(handle, &first) != RESULT_OK ||
               TARNO_FetchData(handle, &second) != RESULT_OK) {
        fprintf(stderr, "TARNO_FetchData failed\n");
    } else if (second.counter <= first.counter) {
        fprintf(stderr, "record counter did not advance: %d then %d\n", first.counter, second.counter);
    } else {
        printf("round trip: %.64s records %d %d\n", info.serial_number, first.counter, second.counter);
        status = 0;
    }
    char text[512];
    while (TARNO_GetError(handle, text, (int32_t)sizeof text) == 0) fprintf(stderr, "%s\n", text);
    TARNO_close_handle(handle);
    TARNO_Release();
    return status;
}

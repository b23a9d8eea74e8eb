/* The public header used from plain C: it compiles, the records have the
 * documented layout, and the entry points link from the shared library. */
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "tarno.h"

_Static_assert(sizeof(FetchDataRecord) == 120, "FetchDataRecord size");
_Static_assert(offsetof(FetchDataRecord, timestamp) == 24, "FetchDataRecord.timestamp");
_Static_assert(sizeof(PeripheryRecord) == 64, "PeripheryRecord size");
_Static_assert(sizeof(InfoRecord) == 416, "InfoRecord size");
_Static_assert(sizeof(SweepLaserParams) == 44, "SweepLaserParams size");

static int failures = 0;

static void expect(int condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

int main(void) {
    char text[64];
    memset(text, 'x', sizeof text);
    expect(TARNO_Init(0) == 0, "TARNO_Init(0) returns 0");
    expect(TARNO_Idle(NULL) == RESULT_FAILED, "TARNO_Idle(NULL) is RESULT_FAILED");
    expect(TARNO_GetError(NULL, text, (int32_t)sizeof text) == -1, "TARNO_GetError(NULL) is -1");
    expect(text[0] == 'x', "buffer untouched");
    TARNO_close_handle(NULL);
    expect(TARNO_Release() == 0, "TARNO_Release returns 0");
    return failures == 0 ? 0 : 1;
}

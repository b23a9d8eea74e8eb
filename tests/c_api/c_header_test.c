/* The public header used from plain C: it compiles, the records have the
 * documented layout, and the entry points link from the shared library. */
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "tarno.h"

/* Checks the public header and the shared library from plain C. The assertions pin record sizes
   and field offsets at compile time, so a changed layout stops the build before anything runs.
   main then calls entry points in turn, mostly with a null handle, and expect counts what goes
   wrong in failures, which decides the exit status. */
_Static_assert(sizeof(FetchDataRecord) == 120, "FetchDataRecord size");
_Static_assert(offsetof(FetchDataRecord, timestamp) == 24, "FetchDataRecord.timestamp");
_Static_assert(sizeof(PeripheryRecord) == 64, "PeripheryRecord size");
_Static_assert(sizeof(InfoRecord) == 416, "InfoRecord size");
_Static_assert(sizeof(SweepLaserParams) == 44, "SweepLaserParams size");
_Static_assert(offsetof(FetchDataRecord, values) == 32, "FetchDataRecord.values");
/* The numbers add up without gaps: values starts at 32 and its 20 floats take 80 bytes, so status
   sits at 112, auxStatus at 116, and the record ends at 120. */
_Static_assert(offsetof(FetchDataRecord, auxStatus) == 116, "FetchDataRecord.auxStatus");
_Static_assert(offsetof(PeripheryRecord, AH_ADM) == 40, "PeripheryRecord.AH_ADM");
_Static_assert(offsetof(PeripheryRecord, T_ADM) == 60, "PeripheryRecord.T_ADM");
_Static_assert(sizeof(QfitRecord) == 12, "QfitRecord size");
_Static_assert(sizeof(TrackPeakRecord) == 8, "TrackPeakRecord size");
_Static_assert(offsetof(InfoRecord, connection_status) == 384, "InfoRecord.connection_status");
_Static_assert(sizeof(QtfScanParams) == 36, "QtfScanParams size");
_Static_assert(offsetof(QtfScanParams, p9) == 32, "QtfScanParams.p9");
_Static_assert(sizeof(OnPeakParams) == 40, "OnPeakParams size");
_Static_assert(sizeof(PeakSweepParams) == 40, "PeakSweepParams size");
_Static_assert(offsetof(SweepLaserParams, p11) == 40, "SweepLaserParams.p11");

static int failures = 0;

/* Reports a failed check and carries on, so one run lists the later failures too. */
static void expect(int condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

int main(void) {
    char text[64];
    /* A known letter fills the buffer, so the later look at text[0] shows whether a call with a
       null handle wrote to its start. */
    memset(text, 'x', sizeof text);
    expect(TARNO_Init(0) == 0, "TARNO_Init(0) returns 0");
    expect(TARNO_Idle(NULL) == RESULT_FAILED, "TARNO_Idle(NULL) is RESULT_FAILED");
    {
        FetchDataRecord record;
        const QtfScanParams scan = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        float first, second;
        expect(TARNO_FetchData(NULL, &record) == RESULT_FAILED, "TARNO_FetchData(NULL) is RESULT_FAILED");
        expect(TARNO_QTFScan(NULL, &scan) == RESULT_FAILED, "TARNO_QTFScan(NULL) is RESULT_FAILED");
        expect(TARNO_TEC_Laser(NULL, &first, &second) == RESULT_FAILED,
               "TARNO_TEC_Laser(NULL) is RESULT_FAILED");
        expect(TARNO_GetConfig(NULL, "speed", text) == RESULT_FAILED,
               "TARNO_GetConfig(NULL) is RESULT_FAILED");
    }
    expect(TARNO_GetError(NULL, text, (int32_t)sizeof text) == -1, "TARNO_GetError(NULL) is -1");
    expect(text[0] == 'x', "buffer untouched");
    TARNO_close_handle(NULL);
    expect(TARNO_Release() == 0, "TARNO_Release returns 0");
    return failures == 0 ? 0 : 1;
}

/* Uses the DLL as C#, LabVIEW and Python's ctypes do: LoadLibrary, then
 * GetProcAddress for each entry point, called through C-convention pointers.
 * Runs a short simulated measurement, or with HOST PORT a round trip to
 * tarno-sim over TCP, and exits 0 only when every step gave what the header
 * promises. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "consumer_checks.h"
#include "tarno.h"

/* Resolves each export by name into a typed function pointer, then takes one of two paths that
   share the same pointers. Lookups come first and any miss ends the run before a call is made.
   Both paths then keep the same order: init, open a handle, use it, close it, release, and unload
   the DLL last, because the pointers lead into its code. Checks do not stop the run; they feed the
   shared failures count, which decides the exit code. */
typedef int32_t(TARNO_CALL* InitFunction)(int32_t);
typedef int32_t(TARNO_CALL* ReleaseFunction)(void);
typedef TARNO_HANDLE(TARNO_CALL* OpenSnFunction)(const char*);
typedef TARNO_HANDLE(TARNO_CALL* OpenSocketFunction)(const char*, int32_t);
typedef void(TARNO_CALL* CloseFunction)(TARNO_HANDLE);
typedef int32_t(TARNO_CALL* HandleFunction)(TARNO_HANDLE);
typedef int32_t(TARNO_CALL* InfoFunction)(TARNO_HANDLE, InfoRecord*);
typedef int32_t(TARNO_CALL* FetchFunction)(TARNO_HANDLE, FetchDataRecord*);
typedef int32_t(TARNO_CALL* ListFunction)(char*, int32_t);
typedef int32_t(TARNO_CALL* GetErrorFunction)(TARNO_HANDLE, char*, int32_t);

/* A missing name is counted rather than ending the run, so one run reports every missing export.
   The caller must test failures before calling through a result, since it may be NULL. */
static FARPROC entry(HMODULE library, const char* name) {
    FARPROC address = GetProcAddress(library, name);
    if (address == NULL) {
        printf("FAILED: GetProcAddress(%s)\n", name);
        ++failures;
    }
    return address;
}

int main(int argc, char** argv) {
    /* Exit code 2 marks wrong usage, apart from 1 for a failed check. HOST without PORT gives argc
       2 and ends here. */
    if (argc != 1 && argc != 3) {
        fprintf(stderr, "usage: load_library_consumer [HOST PORT]\n");
        return 2;
    }
    HMODULE library = LoadLibraryA("TARNO.CommandLibrary.dll");
    if (library == NULL) {
        printf("FAILED: LoadLibrary (error %lu)\n", (unsigned long)GetLastError());
        return 1;
    }
    /* The step through void* avoids compiler warnings about casting between unlike function
       pointer types. It also hides a wrong signature, so each typedef must match the header by
       hand. */
    InitFunction init = (InitFunction)(void*)entry(library, "TARNO_Init");
    ReleaseFunction release = (ReleaseFunction)(void*)entry(library, "TARNO_Release");
    OpenSnFunction openSn = (OpenSnFunction)(void*)entry(library, "TARNO_open_sn");
    OpenSocketFunction openSocket = (OpenSocketFunction)(void*)entry(library, "TARNO_open_socket");
    CloseFunction closeHandle = (CloseFunction)(void*)entry(library, "TARNO_close_handle");
    HandleFunction skipWarmup = (HandleFunction)(void*)entry(library, "TARNO_SkipWarmup");
    HandleFunction idle = (HandleFunction)(void*)entry(library, "TARNO_Idle");
    InfoFunction info = (InfoFunction)(void*)entry(library, "TARNO_Info");
    FetchFunction fetch = (FetchFunction)(void*)entry(library, "TARNO_FetchData");
    ListFunction list = (ListFunction)(void*)entry(library, "TARNO_list");
    GetErrorFunction getError = (GetErrorFunction)(void*)entry(library, "TARNO_GetError");
    /* 32-bit C-convention symbols carry a leading underscore, while callers look up the plain
       name. This lookup bypasses entry() because here NULL is the wanted result. */
    expect(GetProcAddress(library, "_TARNO_Init") == NULL, "no decorated name is exported");
    if (failures != 0) return 1;

    if (argc == 3) {
        expect(init(0) == 0, "TARNO_Init(0) returns 0");
        TARNO_HANDLE handle = openSocket(argv[1], (int32_t)atoi(argv[2]));
        expect(handle != NULL, "TARNO_open_socket connects to tarno-sim");
        if (handle != NULL) {
            InfoRecord identity;
            memset(&identity, 0, sizeof identity);
            expect(info(handle, &identity) == RESULT_OK, "TARNO_Info succeeds");
            expect(strcmp(identity.serial_number, "TS0001") == 0, "tarno-sim gives its serial number");
            expect(idle(handle) == RESULT_OK, "TARNO_Idle succeeds");
            char text[256];
            /* The call returns 0 while it hands out a text and -1 when none is waiting, so -1 is
               the success case here. */
            expect(getError(handle, text, sizeof text) == -1, "no failure text was left");
            closeHandle(handle);
        }
        expect(release() == 0, "TARNO_Release returns 0");
        FreeLibrary(library);
        printf("%s\n", failures == 0 ? "round trip done" : "round trip FAILED");
        return failures == 0 ? 0 : 1;
    }

    expect(init(1) == 0, "TARNO_Init(1) returns 0");
    char devices[256];
    expect(list(devices, sizeof devices) == 3, "TARNO_list lists the three simulated instruments");
    TARNO_HANDLE handle = openSn("TS0001");
    expect(handle != NULL, "TARNO_open_sn gives a simulated handle");
    if (handle != NULL) {
        InfoRecord identity;
        memset(&identity, 0, sizeof identity);
        expect(info(handle, &identity) == RESULT_OK, "TARNO_Info succeeds");
        expect(identity.serial_number[0] != '\0', "the identity holds a serial number");
        expect(skipWarmup(handle) == RESULT_OK, "TARNO_SkipWarmup succeeds");
        /* Starting at -1 lets a first counter of 0 pass. */
        int32_t previous = -1;
        for (int i = 0; i < 2; ++i) {
            FetchDataRecord record;
            /* Zeroing keeps the checks below from reading indeterminate memory if the fetch fills
               nothing in. Such a record would pass once (0 > -1), then fail on the second round (0
               > 0). */
            memset(&record, 0, sizeof record);
            expect(fetch(handle, &record) == RESULT_OK, "TARNO_FetchData succeeds");
            expect(record.counter > previous, "each record counts on");
            expect(record.timestamp >= 0, "the timestamp is not negative");
            printf("record counter %d timestamp %lld status %d\n", (int)record.counter,
                   (long long)record.timestamp, (int)record.status);
            previous = record.counter;
        }
        expect(idle(handle) == RESULT_OK, "TARNO_Idle succeeds");
        char text[256];
        expect(getError(handle, text, sizeof text) == -1, "no failure text was left");
        /* The handle is closed while the library is still initialised and loaded; after
           FreeLibrary, closeHandle would point at unmapped code. */
        closeHandle(handle);
    }
    expect(release() == 0, "TARNO_Release returns 0");
    FreeLibrary(library);
    printf("%s\n", failures == 0 ? "simulated measurement done" : "simulated measurement FAILED");
    return failures == 0 ? 0 : 1;
}

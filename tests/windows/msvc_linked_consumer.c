/* Built as a Visual Studio project builds it: clang for an MSVC target, linked
 * by lld-link with its default options (/SAFESEH on x86) against the MSVC
 * import library. No C runtime: the few Windows calls it makes are declared
 * here and linked through an import library made for the test. */
#include "tarno.h"

__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

static InfoRecord identity;
static char text[TARNO_TEXT_CAPACITY];
static int failures;

static void say(const char* line) {
    unsigned long length = 0, written = 0;
    while (line[length] != '\0') ++length;
    WriteFile(GetStdHandle((unsigned long)-11), line, length, &written, 0);
}

static void expect(int condition, const char* what) {
    say(condition ? "ok: " : "FAILED: ");
    say(what);
    say("\n");
    if (!condition) ++failures;
}

void __cdecl consumerStart(void) {
    expect(TARNO_Init(1) == 0, "TARNO_Init(1) returns 0");
    expect(TARNO_list(text, (int32_t)sizeof text) == 3, "TARNO_list lists the three simulated instruments");
    TARNO_HANDLE handle = TARNO_open_sn("TS0001");
    expect(handle != 0, "TARNO_open_sn opens a simulated instrument");
    expect(TARNO_Info(handle, &identity) == RESULT_OK, "TARNO_Info succeeds");
    expect(identity.serial_number[0] == 'T' && identity.serial_number[1] == 'S', "the serial number is read");
    TARNO_close_handle(handle);
    expect(TARNO_Info(handle, &identity) != RESULT_OK, "a closed handle is refused");
    expect(TARNO_GetLastFailure(text, (int32_t)sizeof text) == 0 && text[0] == 0,
           "TARNO_GetLastFailure gives the empty text of a call on no handle");
    expect(TARNO_Release() == 0, "TARNO_Release returns 0");
    if (failures == 0) say("msvc-linked consumer done\n");
    ExitProcess(failures == 0 ? 0 : 1);
}

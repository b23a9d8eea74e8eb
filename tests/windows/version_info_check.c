/* Reads a file's version resource as Explorer and installers do
 * (GetFileVersionInfo, VerQueryValue) and checks it against the arguments:
 *   version_info_check FILE VERSION ORIGINAL_FILENAME
 * VERSION is MAJOR.MINOR.PATCH; exits 0 only when every check passed. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

/* Failed checks are counted here instead of ending the run, so one run reports each mismatch; main
   turns the count into exit code 0 or 1. */
static int failures = 0;

static void expect(int condition, const char* what, const char* seen) {
    printf("%s: %s (%s)\n", condition ? "ok" : "FAILED", what, seen ? seen : "missing");
    if (!condition) ++failures;
}

/* Returns a pointer into the info block, not a copy, so the result is usable only while that block
   stays unchanged. NULL covers both a missing name and strings stored under another language and
   code page key. */
static const char* text(void* info, const char* name) {
    char path[128];
    snprintf(path, sizeof path, "\\StringFileInfo\\040904B0\\%s", name);
    char* value = NULL;
    UINT length = 0;
    return VerQueryValueA(info, path, (void**)&value, &length) && length > 0 ? value : NULL;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: version_info_check FILE VERSION ORIGINAL_FILENAME\n");
        return 2;
    }
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(argv[1], &ignored);
    /* The later queries return pointers into this buffer, so it has to outlive them. A resource
       larger than the buffer is rejected before anything is read into it. */
    static char info[65536];
    if (size == 0 || size > sizeof info || !GetFileVersionInfoA(argv[1], 0, size, info)) {
        printf("FAILED: no version resource in %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;
    char numbers[64] = "";
    if (VerQueryValueA(info, "\\", (void**)&fixed, &length) && length >= sizeof *fixed) {
        snprintf(numbers, sizeof numbers, "%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS),
                 LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                 LOWORD(fixed->dwFileVersionLS));
    }
    char expected[64];
    snprintf(expected, sizeof expected, "%s.0", argv[2]);
    expect(strcmp(numbers, expected) == 0, "the fixed file version", numbers);
    expect(fixed != NULL && fixed->dwProductVersionMS == fixed->dwFileVersionMS &&
               fixed->dwProductVersionLS == fixed->dwFileVersionLS,
           "the fixed product version", numbers);
    const char* fields[] = {"FileVersion", "ProductVersion"};
    /* Unlike the fixed version, these strings must equal the three-part argument exactly, with no
       ".0" added. */
    for (int i = 0; i < 2; ++i) {
        const char* value = text(info, fields[i]);
        expect(value != NULL && strcmp(value, argv[2]) == 0, fields[i], value);
    }
    const char* name = text(info, "OriginalFilename");
    expect(name != NULL && strcmp(name, argv[3]) == 0, "OriginalFilename", name);
    const char* product = text(info, "ProductName");
    expect(product != NULL && strcmp(product, "TARNO.CommandLibrary") == 0, "ProductName", product);
    const char* description = text(info, "FileDescription");
    /* No expected wording is passed in, so a description of at least nine characters is enough. */
    expect(description != NULL && strlen(description) > 8, "FileDescription", description);
    if (failures == 0) puts("version resource checked");
    return failures == 0 ? 0 : 1;
}

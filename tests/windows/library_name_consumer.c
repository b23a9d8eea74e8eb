/* Why the C# binding imports "TARNO.CommandLibrary.dll" and not the bare
 * name, as .NET Framework passes it: LoadLibrary adds ".dll" only to a name
 * without an extension, and "TARNO.CommandLibrary" has one (".CommandLibrary"),
 * so the bare name finds no file while the full one loads the DLL. */
#include <stdio.h>
#include <windows.h>

#include "consumer_checks.h"

int main(void) {
    HMODULE bare = LoadLibraryA("TARNO.CommandLibrary");
    const DWORD bareError = bare == NULL ? GetLastError() : 0;
    printf("LoadLibraryA(\"TARNO.CommandLibrary\"): %s, error %lu\n", bare ? "loaded" : "failed", bareError);
    expect(bare == NULL && bareError == ERROR_MOD_NOT_FOUND, "the bare name finds no module (error 126)");

    HMODULE full = LoadLibraryA("TARNO.CommandLibrary.dll");
    expect(full != NULL, "the name with its extension loads the DLL");
    expect(full != NULL && GetProcAddress(full, "TARNO_Init") != NULL, "and its entry points are found");
    if (full != NULL) FreeLibrary(full);
    if (bare != NULL) FreeLibrary(bare);
    if (failures == 0) puts("library names checked");
    return failures == 0 ? 0 : 1;
}

/* Drives the library from C: opens a simulated instrument and reads from it. */
#include <stdio.h>

#include "tarno.h"

int main(void) {
    TARNO_Init(0);
    printf("TARNO_Idle without a handle: %d\n", TARNO_Idle(NULL));
    TARNO_Release();
    return 0;
}

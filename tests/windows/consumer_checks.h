/* The checks of the C consumer programs: each prints "ok" or "FAILED" with
 * what it checked, and a program exits 0 only when none failed. */
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include "tarno.h"

static int failures = 0;

static inline void expect(int condition, const char* what) {
    printf("%s: %s\n", condition ? "ok" : "FAILED", what);
    if (!condition) ++failures;
}

/* The tarno-sim server's host and port, the program's two arguments; false
 * (after the usage) when they are not given. */
static inline int hostAndPort(int argc, char** argv, const char* program, const char** host, int32_t* port) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s HOST PORT\n", program);
        return 0;
    }
    *host = argv[1];
    *port = (int32_t)atoi(argv[2]);
    return 1;
}

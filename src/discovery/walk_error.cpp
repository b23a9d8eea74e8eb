#include "discovery/walk_error.h"

#include <cstdio>

namespace tarno {

void report_walk_error(int error) {
    std::printf("error_code = %d \n", error);
    std::fflush(stdout);
}

}  // namespace tarno

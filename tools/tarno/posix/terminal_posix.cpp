/*
 * Tells whether a C stream is a terminal by passing its descriptor to isatty.
 */
#include <unistd.h>

#include "../terminal.h"

namespace tarno_cli {

bool isTerminal(std::FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

}  // namespace tarno_cli

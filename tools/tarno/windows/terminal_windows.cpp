/*
 * Tells whether a C stream is a character device, such as a console.
 */
#include <io.h>

#include "../terminal.h"

namespace tarno_cli {

bool isTerminal(std::FILE* stream) {
    return _isatty(_fileno(stream)) != 0;
}

}  // namespace tarno_cli

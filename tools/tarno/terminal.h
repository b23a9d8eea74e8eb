#pragma once

#include <cstdio>

namespace tarno_cli {

// True when stream is a terminal.
bool isTerminal(std::FILE* stream);

}  // namespace tarno_cli

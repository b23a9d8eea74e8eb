#pragma once

#include <string>

namespace tarno_cli {

// Why host:port cannot be reached, found with one more connection attempt
// of at most a few seconds: "connection refused", "name not found (...)",
// "timed out", or the system's words.
std::string connectFailureReason(const std::string& host, int port);

}  // namespace tarno_cli

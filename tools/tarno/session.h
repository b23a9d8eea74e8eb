#pragma once

// The connection to one instrument, and the checking of every library call.

#include <stdexcept>
#include <string>
#include <vector>

#include "tarno.h"

namespace tarno_cli {

// Exit statuses.
enum ExitStatus { kExitOk = 0, kExitCallFailed = 1, kExitUsage = 2, kExitOpenFailed = 3 };

// An instrument call failed: the function, its result code and the failure
// texts the library queued.
struct CallFailed : std::runtime_error {
    CallFailed(const std::string& function, int32_t result, std::vector<std::string> texts);
    int32_t result;
    std::vector<std::string> texts;
};

// The instrument could not be opened.
struct OpenFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A command line that cannot be carried out.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Connection {
    bool simulate = false;
    std::string host;
    int port = 0;
    std::string serial;
};

// The result code in words.
const char* explainResult(int32_t result);

// Takes every failure text the library has queued.
std::vector<std::string> drainFailureTexts(TARNO_HANDLE handle);

// Writes the failure and the instrument's failure texts to standard error.
void reportFailure(const CallFailed& failure);

class Session {
public:
    explicit Session(const Connection& connection);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    TARNO_HANDLE handle() const { return handle_; }

    // Throws CallFailed unless result is RESULT_OK.
    void check(int32_t result, const char* function) const;

private:
    TARNO_HANDLE handle_ = nullptr;
};

// Initialises the library for a connection (simulation or not) and releases it.
class Library {
public:
    explicit Library(bool simulate) { TARNO_Init(simulate ? 1 : 0); }
    ~Library() { TARNO_Release(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
};

}  // namespace tarno_cli

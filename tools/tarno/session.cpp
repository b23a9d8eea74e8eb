/*
 * Opens one instrument, simulated, over the network or by serial number, and turns failed library
 * calls into exceptions. check() passes a good result through; for others it drains the library's
 * queued failure texts into a CallFailed, which reportFailure() prints to standard error. The
 * Session owns the handle and closes it on destruction.
 */
#include "session.h"

#include <cstdio>

#include "connect_reason.h"
#include "output.h"
#include "terminal.h"

namespace tarno_cli {

// The longest failure text: its prefix and a reply line of up to 1 MiB.
constexpr size_t kLongestFailureText = (size_t{1} << 20) + 4096;

std::vector<std::string> drainFailureTexts(TARNO_HANDLE handle) {
    std::vector<std::string> texts;
    // One byte beyond the longest text leaves room for the terminating NUL. The buffer is over 1
    // MiB, so it lives on the heap, and each pass of the loop reuses it.
    std::vector<char> buffer(kLongestFailureText + 1);
    int32_t status;
    // Status -1 ends the loop. Status 0 copies the text up to its NUL; any other status adds a
    // placeholder, so that failure still shows in the list.
    while ((status = TARNO_GetError(handle, buffer.data(), static_cast<int32_t>(buffer.size()))) != -1) {
        texts.push_back(status == 0 ? std::string(buffer.data())
                                    : std::string("(failure text too long to show)"));
    }
    return texts;
}

CallFailed::CallFailed(const std::string& function, int32_t code, std::vector<std::string> failureTexts)
    : std::runtime_error(function + " failed with " + std::to_string(code) + ": " + explainResult(code)),
      result(code),
      texts(std::move(failureTexts)) {}

const char* explainResult(int32_t result) {
    switch (result) {
        case RESULT_OK:
            return "success";
        case RESULT_FAILED:
            return "the exchange failed (not sent, or no reply in time)";
        case RESULT_REJECTED:
            return "the instrument's reply was refused";
        case RESULT_NOT_QUEUED:
            return "the handle is closing; nothing was sent";
        default:
            return "unknown result code";
    }
}

// The first match wins: simulate, then host, then serial. If opening fails the constructor throws
// and the destructor does not run, but handle_ is null then, so there is nothing to close.
Session::Session(const Connection& connection) {
    if (connection.simulate) {
        handle_ = TARNO_open_socket("simulated", 0);
    } else if (!connection.host.empty()) {
        const std::string where = connection.host + ":" + std::to_string(connection.port);
        if (isTerminal(stderr)) std::fprintf(stderr, "connecting to %s...\n", where.c_str());
        handle_ = TARNO_open_socket(connection.host.c_str(), connection.port);
        if (!handle_) {
            // The reason comes from fresh connection attempts made after the failed open, so it
            // can add to the wait.
            throw OpenFailed("cannot connect to " + where + ": " +
                             connectFailureReason(connection.host, connection.port));
        }
    } else if (!connection.serial.empty()) {
        handle_ = TARNO_open_sn(connection.serial.c_str());
        if (!handle_)
            throw OpenFailed("no instrument " + connection.serial + " can be opened (see 'tarno list')");
    } else {
        throw UsageError("choose an instrument: --simulate, --host HOST --port PORT, or --serial SERIAL");
    }
    // Only the simulated branch can arrive here with a null handle; the others have already
    // thrown.
    if (!handle_) throw OpenFailed("cannot open the simulated instrument");
}

Session::~Session() {
    if (handle_) TARNO_close_handle(handle_);
}

void reportFailure(const CallFailed& failure) {
    std::fprintf(stderr, "tarno: %s\n", failure.what());
    // A failure text may hold the instrument's reply: escaped as in tables.
    for (const std::string& text : failure.texts) {
        std::fprintf(stderr, "  instrument: %s\n",
                     text.empty() ? "(no reply within the time-out)" : tableText(text).c_str());
    }
}

void Session::check(int32_t result, const char* function) const {
    // The texts are taken while the handle is still open, because unwinding may destroy this
    // Session before the exception is reported.
    if (result != RESULT_OK) throw CallFailed(function, result, drainFailureTexts(handle_));
}

}  // namespace tarno_cli

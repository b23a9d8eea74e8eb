#pragma once

// The tool's commands: one table row each.

#include <memory>
#include <string>
#include <vector>

#include "options.h"
#include "output.h"
#include "session.h"

namespace tarno_cli {

class Context {
public:
    explicit Context(const Options& options) : options(options) {}
    const Options& options;
    // Opens the instrument on first use.
    Session& session();
    TARNO_HANDLE handle() { return session().handle(); }
    void check(int32_t result, const char* function) { session().check(result, function); }
    void print(const Record& record) { printRecord(record, options.format); }
    // Exactly count positional arguments, or a usage error.
    const std::vector<std::string>& arguments(size_t count);

private:
    std::unique_ptr<Session> session_;
};

struct CommandSpec {
    const char* name;
    const char* usage;    // after "tarno [connection] "
    const char* summary;  // one line
    const char* details;  // further lines of --help, or ""
    int (*run)(Context& context);
    const char* options = "";  // the command's own options, separated by spaces
};

const std::vector<CommandSpec>& commandTable();

// Rows of the groups of commands.
std::vector<CommandSpec> stateCommands();
std::vector<CommandSpec> settingCommands();
std::vector<CommandSpec> measurementCommands();

// Polls the warm-up once a second, with a progress bar, until it is over (-1)
// or an interrupt (see interrupt.h); returns the last value read.
int32_t waitForWarmup(Context& context);

// Record builders shared by commands.
Record fetchRecord(const FetchDataRecord& data);
std::string fixedText(const char* field, size_t size);

}  // namespace tarno_cli

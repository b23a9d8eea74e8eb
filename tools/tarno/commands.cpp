/*
 * Holds what the commands share: a session made only when a command first asks for it, one table
 * joined from three groups of rows, and records built from fixed-size instrument data. A command
 * that checks its arguments before asking for the session can therefore report a usage error
 * without opening the instrument.
 */
#include "commands.h"

namespace tarno_cli {

Session& Context::session() {
    if (!session_) session_ = std::make_unique<Session>(options.connection);
    return *session_;
}

const std::vector<std::string>& Context::arguments(size_t count) {
    if (options.arguments.size() != count) {
        throw UsageError("'" + options.command + "' takes " + std::to_string(count) + " argument" +
                         (count == 1 ? "" : "s") + " (see tarno " + options.command + " --help)");
    }
    return options.arguments;
}

const std::vector<CommandSpec>& commandTable() {
    static const std::vector<CommandSpec> table = [] {
        std::vector<CommandSpec> all;
        for (auto group : {stateCommands(), settingCommands(), measurementCommands()}) {
            all.insert(all.end(), group.begin(), group.end());
        }
        return all;
    }();
    return table;
}

// Stops at size when the field has no terminator: a 4-byte field filled with "IDLE" gives length
// 4, and no fifth byte is read.
std::string fixedText(const char* field, size_t size) {
    size_t length = 0;
    while (length < size && field[length] != '\0') ++length;
    return std::string(field, length);
}

Record fetchRecord(const FetchDataRecord& data) {
    Record record;
    record.integer("counter", data.counter)
        .integer("timestamp_ms", data.timestamp)
        .text("state", fixedText(data.state, sizeof data.state))
        .integer("status", data.status)
        .integer("aux_status", data.auxStatus);
    for (int i = 0; i < 20; ++i) record.real("v" + std::to_string(i), data.values[i]);
    return record;
}

}  // namespace tarno_cli

/*
 * Reads argv in one pass into an Options. The first positional argument becomes the command and
 * later ones its arguments; connection and output options are handled by name, and the rest are
 * looked up in kCommandOptions, which tells whether a value follows. Rules that span several
 * options are checked after the loop, when their order no longer matters. Whether the chosen
 * command takes an option is not decided here, since the command may come after it.
 */
#include "options.h"

#include <algorithm>
#include <cstdlib>

#include "numbers.h"

namespace tarno_cli {

namespace {

// Options of commands: true when the option takes a value.
const std::map<std::string, bool> kCommandOptions = {
    {"-n", true},
    {"--wait", false},
    {"--skip-warmup", false},
    {"--address", true},
    {"--gateway", true},
    {"--dns", true},
    {"--dhcp", true},
    {"--qtf-params", true},
    {"--sweep-params", true},
    {"--onpeak-params", true},
};

// "-5", "-.5", "-inf", "-nan": a negative number (or one written like it),
// not an option, so that its argument's check names it.
bool looksLikeNegativeNumber(const std::string& arg) {
    if (arg.size() < 2 || arg[0] != '-') return false;
    // One digit or point after the minus is enough, so "-5x" also counts as a number and gets its
    // argument's range message instead of "unknown option".
    if ((arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.') return true;
    char* end = nullptr;
    // Accepts "-inf" and "-nan", which strtod reads to the end. For "-n" it converts nothing and
    // leaves end at the start, so that stays an option.
    std::strtod(arg.c_str(), &end);
    return *end == '\0';
}

}  // namespace

bool Options::flag(const std::string& name) const {
    return std::find(flags.begin(), flags.end(), name) != flags.end();
}

// An empty optional means that the option was not given; an option given with empty text yields an
// empty string.
std::optional<std::string> Options::value(const std::string& name) const {
    auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

// The loop returns only after adding the piece behind the last separator, so the result has at
// least one piece: "" gives one empty piece, and "1," gives "1" and "".
std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return pieces;
        start = end + 1;
    }
}

Options parseOptions(int argc, char** argv) {
    Options options;
    auto needValue = [&](int& i, const std::string& name) -> std::string {
        if (i + 1 >= argc) throw UsageError(name + " needs a value");
        // Takes the next argument whatever it looks like, so "--dns --wait" makes "--wait" the
        // value. Advancing i through the reference keeps the main loop from reading it again.
        return argv[++i];
    };
    // An empty name would read as no connection chosen.
    auto needName = [&](int& i, const std::string& name) -> std::string {
        std::string value = needValue(i, name);
        if (value.empty()) throw UsageError(name + " needs a value");
        return value;
    };
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Tested before the option names, so after "--" everything is positional, even a second
        // "--". An empty argument and a lone "-" are too short to be options and are positional as
        // well.
        const bool positional =
            optionsEnded || arg.size() < 2 || arg[0] != '-' || looksLikeNegativeNumber(arg);
        if (positional) {
            if (options.command.empty())
                options.command = arg;
            else
                options.arguments.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--simulate") {
            options.connection.simulate = true;
        } else if (arg == "--host") {
            options.connection.host = needName(i, arg);
        } else if (arg == "--port") {
            // parsePort refuses 0, which leaves 0 free to mean "no port given" in the checks after
            // the loop.
            options.connection.port = parsePort(needValue(i, arg), "--port");
        } else if (arg == "--serial") {
            options.connection.serial = needName(i, arg);
        } else if (arg == "--format") {
            const std::string format = needValue(i, arg);
            if (format == "table")
                options.format = Format::Table;
            else if (format == "csv")
                options.format = Format::Csv;
            else if (format == "json")
                options.format = Format::Json;
            else
                throw UsageError("--format must be table, csv or json");
        } else if (auto known = kCommandOptions.find(arg); known != kCommandOptions.end()) {
            // When an option with a value is repeated, the last value wins. A repeated flag is
            // stored twice, which makes no difference to flag().
            if (known->second)
                options.values[arg] = needValue(i, arg);
            else
                options.flags.push_back(arg);
        } else {
            throw UsageError("unknown option " + arg);
        }
    }
    const Connection& connection = options.connection;
    const int chosen = (connection.simulate ? 1 : 0) + (connection.host.empty() ? 0 : 1) +
                       (connection.serial.empty() ? 0 : 1);
    // Having chosen no connection at all passes here, so that help, the version and commands that
    // need none still work.
    if (chosen > 1) throw UsageError("choose one connection: --simulate, --host or --serial");
    if (!connection.host.empty() && connection.port == 0) throw UsageError("--host needs --port");
    if (connection.host.empty() && connection.port != 0) throw UsageError("--port needs --host");
    return options;
}

}  // namespace tarno_cli

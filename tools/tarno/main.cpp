// tarno: the command-line tool for people at the instrument.

#include <clocale>
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "interrupt.h"

using namespace tarno_cli;

namespace {

// Ends in a comma because both help printers append interruptStatusHelp() and a full stop, which
// completes the list of exit statuses for the platform.
constexpr const char* kConnectionHelp =
    "Connection (one of):\n"
    "  --simulate             an in-process simulated instrument\n"
    "  --host HOST --port N   an instrument on the network\n"
    "  --serial SERIAL        an instrument on a serial line, by serial number or port name\n"
    "Output:\n"
    "  --format table|csv|json  (default table)\n"
    "Exit status: 0 done, 1 an instrument call or the output failed, 2 a usage error,\n"
    "3 the instrument could not be opened,\n";

// Prints to stdout when help was asked for and to stderr when the command is missing. The fprintf
// results go unchecked here; for stdout, the final flush in main reports a failed write.
void printUsage(std::FILE* out) {
    std::fprintf(out, "usage: tarno [connection] COMMAND [arguments]\n\nCommands:\n");
    for (const CommandSpec& command : commandTable()) {
        std::fprintf(out, "  %-12s %s\n", command.name, command.summary);
    }
    std::fprintf(out, "\n%s%s.\n\n'tarno COMMAND --help' describes one command.\n", kConnectionHelp,
                 interruptStatusHelp());
}

void printCommandHelp(const CommandSpec& command) {
    std::printf("usage: tarno [connection] %s\n\n%s.\n%s\n%s%s.\n", command.usage, command.summary,
                command.details, kConnectionHelp, interruptStatusHelp());
}

// A usage error unless every command option given is one of the command's.
void checkCommandOptions(const Options& options, const CommandSpec& command) {
    std::vector<std::string> given = options.flags;
    for (const auto& value : options.values) given.push_back(value.first);
    // The spaces at both ends make the search match whole names: "-n" is looked up as " -n ", so a
    // mere prefix such as "--skip" is not found in "--skip-warmup". A command with no options of
    // its own gives two spaces, which refuses every option.
    const std::string accepted = std::string(" ") + command.options + " ";
    for (const std::string& option : given) {
        if (accepted.find(" " + option + " ") == std::string::npos) {
            throw UsageError("'" + options.command + "' does not take " + option + " (see tarno " +
                             options.command + " --help)");
        }
    }
}

// The match is exact, and the result points into the table rather than to a copy; nullptr means an
// unknown name.
const CommandSpec* findCommand(const std::string& name) {
    for (const CommandSpec& command : commandTable()) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

// The order decides which request wins: --version comes before everything else, and --help before
// checkCommandOptions, so "fetch --skip-warmup --help" gets past that check and prints the help.
int runCommand(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    if (options.version) {
        writeOut(stdout, std::string("tarno ") + TARNO_VERSION + "\n");
        return kExitOk;
    }
    if (options.command.empty()) {
        printUsage(options.help ? stdout : stderr);
        return options.help ? kExitOk : kExitUsage;
    }
    const CommandSpec* command = findCommand(options.command);
    if (!command) throw UsageError("unknown command '" + options.command + "'");
    if (options.help) {
        printCommandHelp(*command);
        return kExitOk;
    }
    checkCommandOptions(options, *command);
    if (std::strcmp(command->name, "list") == 0) {
        Context context(options);
        return command->run(context);
    }
    // Declared before context so that it is destroyed after it: the Session that context may own
    // is gone before the Library is.
    Library library(options.connection.simulate);
    Context context(options);
    return command->run(context);
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    // Must come before any output, so that a closed pipe surfaces as a WriteFailed and measure can
    // still stop the instrument.
    ignoreBrokenPipe();
    try {
        const int status = runCommand(argc, argv);
        // A failure here replaces the command's own status with kExitCallFailed, through the last
        // handler.
        writeOut(stdout, "");  // the final flush
        return status;
    } catch (const UsageError& error) {
        std::fprintf(stderr, "tarno: %s\n(see tarno --help)\n", error.what());
        return kExitUsage;
    } catch (const OpenFailed& error) {
        std::fprintf(stderr, "tarno: %s\n", error.what());
        return kExitOpenFailed;
    } catch (const CallFailed& failure) {
        reportFailure(failure);
        return kExitCallFailed;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tarno: %s\n", error.what());
        return kExitCallFailed;
    }
}

#pragma once

// The command line: connection options, output format, the command and its
// arguments and options.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "output.h"
#include "session.h"

namespace tarno_cli {

struct Options {
    Connection connection;
    Format format = Format::Table;
    bool help = false;
    bool version = false;
    std::string command;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> values;  // --name VALUE options of commands
    std::vector<std::string> flags;             // --name options of commands

    bool flag(const std::string& name) const;
    std::optional<std::string> value(const std::string& name) const;
};

// Throws UsageError on an unknown option, a missing or bad value, or
// conflicting connection options. "--" ends the options.
Options parseOptions(int argc, char** argv);

// The pieces of text between separators, empty ones included.
std::vector<std::string> splitAt(const std::string& text, char separator);

}  // namespace tarno_cli

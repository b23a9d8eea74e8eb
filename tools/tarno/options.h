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
    std::string command;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> values;  // --name VALUE options of commands
    std::vector<std::string> flags;             // --name options of commands

    bool flag(const std::string& name) const;
    std::optional<std::string> value(const std::string& name) const;
};

// Throws UsageError on an unknown option or a missing value.
Options parseOptions(int argc, char** argv);

// The pieces of text between separators, empty ones included.
std::vector<std::string> splitAt(const std::string& text, char separator);

// Whole-text conversions for arguments; throw UsageError naming what.
long long parseInteger(const std::string& text, const std::string& what);
double parseReal(const std::string& text, const std::string& what);
// "1,2.5,3" into count numbers.
std::vector<double> parseList(const std::string& text, size_t count, const std::string& what);

}  // namespace tarno_cli

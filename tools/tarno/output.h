#pragma once

// What the tool prints: records as name/value pairs, rendered as a readable
// table, as CSV or as JSON.

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tarno_cli {

enum class Format { Table, Csv, Json };

// Writing the output failed (a full disk, a closed pipe): what says why.
struct WriteFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Writes text and flushes; throws WriteFailed when either fails.
void writeOut(std::FILE* out, const std::string& text);

// The shortest text that reads back to the same float; "nan", "inf", "-inf"
// for the others.
std::string floatText(float value);

// One record: fields in order; numeric fields are written unquoted in JSON.
struct Record {
    struct Field {
        std::string name;
        std::string value;
        bool numeric;
    };
    std::vector<Field> fields;

    Record& text(std::string name, std::string value);
    Record& number(std::string name, std::string value);
    Record& integer(std::string name, long long value);
    Record& real(std::string name, float value);
};

// Prints one record: a two-column table, "name,value" CSV lines, or one JSON
// object. Throws WriteFailed when the output cannot be written.
void printRecord(const Record& record, Format format, std::FILE* out = stdout);

// Prints records one by one as they arrive: a table with a header row (column
// widths from the first record), CSV with a header line, or JSON Lines.
class RecordStream {
public:
    RecordStream(Format format, std::FILE* out = stdout) : format_(format), out_(out) {}
    void print(const Record& record);
    // Ends a stream that may have printed nothing: CSV then still prints the
    // header line of columns (their values unused), so that a reader sees an
    // empty table. True when any record was printed.
    bool finish(const Record& columns);

private:
    std::string cell(const Record::Field& field, size_t column, bool header) const;

    Format format_;
    std::FILE* out_;
    std::vector<size_t> widths_;
    bool started_ = false;
};

std::string jsonQuoted(const std::string& text);
// Quoted (RFC 4180) when the text holds a comma, a quote or any control
// character.
std::string csvQuoted(const std::string& text);
// Control characters and backslashes written as escapes (\x1b, \\), so that
// a text from the instrument cannot drive the terminal.
std::string tableText(const std::string& text);

}  // namespace tarno_cli

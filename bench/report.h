#pragma once

// The one table the benchmark prints: each row is one measurement of the
// library beside its reference from the same run, with their ratio and the
// target it is held to.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tarno::bench {

struct Row {
    std::string group;        // "1 TCP round trip", ...
    std::string measurement;  // what was measured
    std::string library;      // the library's figure
    std::string reference;    // what it is set against, with its figure
    std::string ratio;        // library / reference
    std::string target;       // empty when none
    std::optional<bool> holds;
};

class Report {
public:
    void add(Row row) { rows_.push_back(std::move(row)); }
    // A row that could not be measured, with the reason.
    void missing(const std::string& group, const std::string& measurement, const std::string& why);
    void print(std::ostream& out) const;
    // Targets that do not hold.
    size_t shortfalls() const;

private:
    std::vector<Row> rows_;
};

// Figures as the table writes them.
std::string micros(double value);
std::string times(double ratio);
std::string perSecond(double rate);
std::string percentOfCore(double share);
std::string kibibytes(long value);

}  // namespace tarno::bench

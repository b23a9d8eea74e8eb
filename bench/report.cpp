/*
 * Keeps rows as finished text and prints them as one aligned table with bars between the columns.
 * Printing takes two passes, since a column's width is known only once the heading and every row
 * have been seen. The free functions at the end turn figures into the text that callers put into a
 * row beforehand.
 */
#include "report.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tarno::bench {

namespace {

std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Display width: every byte that does not continue a UTF-8 sequence.
size_t widthOf(const std::string& text) {
    // Continuation bytes look like 10xxxxxx, so masking with 0xC0 leaves 0x80 for them alone. "5.0
    // µs" is 7 bytes but 6 wide; padding by bytes would leave its cell one column short.
    return static_cast<size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The order must match the heading in print. A row without a verdict gets an empty last cell.
std::array<std::string, 7> cellsOf(const Row& row) {
    std::string holds;
    if (row.holds.has_value()) holds = *row.holds ? "yes" : "NO";
    return {row.group, row.measurement, row.library, row.reference, row.ratio, row.target, holds};
}

}  // namespace

void Report::missing(const std::string& group, const std::string& measurement, const std::string& why) {
    add({group, measurement, "not measured: " + why, "", "", "", std::nullopt});
}

void Report::print(std::ostream& out) const {
    const std::array<std::string, 7> heading = {"Row",   "Measurement", "Library", "Reference",
                                                "Ratio", "Target",      "Holds"};
    std::array<size_t, 7> widths{};
    auto widen = [&](const std::array<std::string, 7>& cells) {
        for (size_t i = 0; i < cells.size(); ++i) widths[i] = std::max(widths[i], widthOf(cells[i]));
    };
    widen(heading);
    for (const Row& row : rows_) widen(cellsOf(row));

    auto line = [&](const std::array<std::string, 7>& cells) {
        out << '|';
        for (size_t i = 0; i < cells.size(); ++i) {
            out << ' ' << cells[i] << std::string(widths[i] - widthOf(cells[i]), ' ') << " |";
        }
        out << '\n';
    };
    line(heading);
    out << '|';
    // The 2 covers the space on either side of a cell.
    for (size_t width : widths) out << std::string(width + 2, '-') << '|';
    out << '\n';
    for (const Row& row : rows_) line(cellsOf(row));
}

size_t Report::shortfalls() const {
    // An empty optional does not equal false, so rows without a target, or not measured, are not
    // counted.
    return static_cast<size_t>(
        std::count_if(rows_.begin(), rows_.end(), [](const Row& row) { return row.holds == false; }));
}

std::string micros(double value) {
    // One decimal below 100 and none from there on: 12.34 gives "12.3 µs", 250.4 gives "250 µs".
    return formatted(value < 100 ? "%.1f µs" : "%.0f µs", value);
}
std::string times(double ratio) {
    return formatted("%.2f×", ratio);
}
std::string perSecond(double rate) {
    return formatted("%.0f/s", rate);
}
std::string percentOfCore(double share) {
    return formatted("%.4f %%", share * 100.0);
}
std::string kibibytes(long value) {
    return formatted("%.0f KiB", static_cast<double>(value));
}

}  // namespace tarno::bench

/*
 * Turns numbers and parameter records into the text of a command, without a line end. Numbers go
 * through formatC, because a locale's decimal comma would read as one more argument separator.
 * Three of the procedure texts come from a single format string, while the laser sweep is joined
 * from pieces by withArguments. Text from outside is joined as it stands, and containsLineBreak is
 * the separate test for it.
 */
#include "commands/command_text.h"

#include "core/c_locale.h"

namespace tarno {

std::string decimal(int32_t value) {
    return formatC("%d", static_cast<int>(value));
}

std::string unsignedDecimal(uint32_t value) {
    return formatC("%u", static_cast<unsigned>(value));
}

std::string threeDecimals(float value) {
    return formatC("%.3f", static_cast<double>(value));
}

std::string sixDecimals(float value) {
    return formatC("%f", static_cast<double>(value));
}

std::string withArguments(std::string_view word, std::initializer_list<std::string_view> arguments) {
    std::string text(word);
    text.push_back(' ');
    // Empty on the first pass and a comma afterwards, so "W" with "1" and "2" becomes "W 1,2" with
    // no trailing comma.
    const char* separator = "";
    for (std::string_view argument : arguments) {
        text.append(separator).append(argument);
        separator = ",";
    }
    return text;
}

// The conversions must match the arguments in order and type, as in any printf call. The braces
// help: double{} rejects an integer field and int{} a float field at compile time.
std::string qtfScanText(const QtfScanParams& p) {
    return formatC("MEASure:QTFScan %.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%d", double{p.p1}, double{p.p2},
                   double{p.p3}, double{p.p4}, double{p.p5}, double{p.p6}, double{p.p7}, double{p.p8},
                   int{p.p9});
}

std::string onPeakText(const OnPeakParams& p) {
    return formatC("MEASure:ONPEak %d,%.3f,%.3f,%d,%.3f,%d,%d,%d,%d,%.3f", int{p.p1}, double{p.p2},
                   double{p.p3}, int{p.p4}, double{p.p5}, int{p.p6}, int{p.p7}, int{p.p8}, int{p.p9},
                   double{p.p10});
}

std::string peakSweepText(const PeakSweepParams& p) {
    return formatC("MEASure:PEAKsweep %.3f,%.3f,%d,%d,%d,%.3f,%.3f,%.3f,%.3f,%d", double{p.p1}, double{p.p2},
                   int{p.p3}, int{p.p4}, int{p.p5}, double{p.p6}, double{p.p7}, double{p.p8}, double{p.p9},
                   int{p.p10});
}

// Six decimals keep small values that "%.3f" would lose: 0.0004 becomes "0.000400" here, but
// "0.000" in the other procedure texts. The temporary strings outlive the views on them, since
// they last until the whole return expression is done.
std::string sweepLaserText(const SweepLaserParams& p) {
    return withArguments("MEASure:SWEEPlaser",
                         {sixDecimals(p.p1), sixDecimals(p.p2), decimal(p.p3), sixDecimals(p.p4),
                          decimal(p.p5), sixDecimals(p.p6), decimal(p.p7), sixDecimals(p.p8),
                          sixDecimals(p.p9), sixDecimals(p.p10), decimal(p.p11)});
}

bool containsLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace tarno

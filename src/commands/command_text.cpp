#include "commands/command_text.h"

#include "core/c_numbers.h"

namespace tarno {

std::string decimal(int32_t value) {
    std::string text;
    appendInteger(text, value);
    return text;
}

std::string unsignedDecimal(uint32_t value) {
    std::string text;
    appendInteger(text, value);
    return text;
}

std::string threeDecimals(float value) {
    std::string text;
    appendFixed(text, value, 3);
    return text;
}

std::string sixDecimals(float value) {
    std::string text;
    appendFixed(text, value, 6);
    return text;
}

std::string withArguments(std::string_view word, std::initializer_list<std::string_view> arguments) {
    size_t length = word.size() + 1;
    for (std::string_view argument : arguments) length += argument.size() + 1;
    std::string text;
    text.reserve(length);
    text.append(word).push_back(' ');
    const char* separator = "";
    for (std::string_view argument : arguments) {
        text.append(separator).append(argument);
        separator = ",";
    }
    return text;
}

std::string qtfScanText(const QtfScanParams& p) {
    return withArguments("MEASure:QTFScan", {threeDecimals(p.p1), threeDecimals(p.p2), threeDecimals(p.p3),
                                             threeDecimals(p.p4), threeDecimals(p.p5), threeDecimals(p.p6),
                                             threeDecimals(p.p7), threeDecimals(p.p8), decimal(p.p9)});
}

std::string onPeakText(const OnPeakParams& p) {
    return withArguments("MEASure:ONPEak", {decimal(p.p1), threeDecimals(p.p2), threeDecimals(p.p3),
                                            decimal(p.p4), threeDecimals(p.p5), decimal(p.p6), decimal(p.p7),
                                            decimal(p.p8), decimal(p.p9), threeDecimals(p.p10)});
}

std::string peakSweepText(const PeakSweepParams& p) {
    return withArguments(
        "MEASure:PEAKsweep",
        {threeDecimals(p.p1), threeDecimals(p.p2), decimal(p.p3), decimal(p.p4), decimal(p.p5),
         threeDecimals(p.p6), threeDecimals(p.p7), threeDecimals(p.p8), threeDecimals(p.p9), decimal(p.p10)});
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

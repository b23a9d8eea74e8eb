#pragma once

// Writing arguments into command texts: each number as printf's format in
// the C locale writes it (a full stop as decimal point whatever locale the
// application has set), and the command word, a blank and comma-separated
// arguments.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "tarno.h"

namespace tarno {

// "%d": a minus sign for negative values, no leading zeros.
std::string decimal(int32_t value);
// "%u": the value read as unsigned.
std::string unsignedDecimal(uint32_t value);
// "%.3f" of the value widened to double: rounded from its exact binary
// value, ties to even.
std::string threeDecimals(float value);
// "%f" of the value widened to double: six decimals.
std::string sixDecimals(float value);

// word, a blank, then the arguments joined by commas (no argument: the text
// ends in the blank).
std::string withArguments(std::string_view word, std::initializer_list<std::string_view> arguments);

// The texts that start the measurement procedures: withArguments with the
// fields in record order.
std::string qtfScanText(const QtfScanParams& params);
std::string onPeakText(const OnPeakParams& params);
std::string peakSweepText(const PeakSweepParams& params);
std::string sweepLaserText(const SweepLaserParams& params);

// True when text holds CR or LF, which would end the command line early and
// put the rest on the wire as a second command.
bool containsLineBreak(std::string_view text);

}  // namespace tarno

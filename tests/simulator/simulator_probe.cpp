/*
 * Lists the texts for count evenly spaced values, starting at base; a count of zero or less gives
 * an empty list.
 */
#include "simulator_probe.h"

#include "core/c_locale.h"

namespace tarno::test {

std::vector<std::string> measuredTexts(const char* format, double base, int32_t count, double divisor) {
    std::vector<std::string> texts;
    for (int32_t k = 0; k < count; ++k) {
        texts.push_back(formatC(format, static_cast<double>(static_cast<float>(k / divisor + base))));
    }
    return texts;
}

}  // namespace tarno::test

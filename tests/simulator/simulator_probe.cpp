#include "simulator_probe.h"

#include <cstdio>

namespace tarno::test {

// printf in the test's C locale: a reference apart from the simulator's own
// number writing.
std::vector<std::string> measuredTexts(int decimals, double base, int32_t count, double divisor) {
    std::vector<std::string> texts;
    for (int32_t k = 0; k < count; ++k) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals,
                      static_cast<double>(static_cast<float>(k / divisor + base)));
        texts.push_back(text);
    }
    return texts;
}

}  // namespace tarno::test

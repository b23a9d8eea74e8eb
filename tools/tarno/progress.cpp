#include "progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace tarno_cli {

ProgressBar::ProgressBar(std::string label)
    : label_(std::move(label)), enabled_(isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() {
    if (enabled_ && !finished_) std::fprintf(stderr, "\n");
}

void ProgressBar::update(double fraction, const std::string& detail) {
    if (!enabled_) return;
    constexpr int kWidth = 30;
    const int filled = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * kWidth + 0.5);
    std::fprintf(stderr, "\r%-14s [%s%s] %-24s", label_.c_str(), std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, '.').c_str(), detail.c_str());
    std::fflush(stderr);
}

void ProgressBar::finish(const std::string& detail) {
    update(1.0, detail);
    if (enabled_) std::fprintf(stderr, "\n");
    finished_ = true;
}

}  // namespace tarno_cli

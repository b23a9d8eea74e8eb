/*
 * Draws a one-line progress bar on standard error, rewriting it in place with a carriage return.
 * Both update() and pulse() build a bar of kWidth characters and hand it to draw(), which prints
 * nothing unless stderr was a terminal at construction. finish() ends the line; otherwise the
 * destructor does, so later output starts on a fresh line.
 */
#include "progress.h"

#include <algorithm>
#include <cstdio>

#include "terminal.h"

namespace tarno_cli {

namespace {

constexpr int kWidth = 30;

}  // namespace

ProgressBar::ProgressBar(std::string label) : label_(std::move(label)), enabled_(isTerminal(stderr)) {}

ProgressBar::~ProgressBar() {
    if (enabled_ && !finished_) std::fprintf(stderr, "\n");
}

void ProgressBar::draw(const std::string& bar, const std::string& detail) {
    if (!enabled_) return;
    std::fprintf(stderr, "\r%-14s [%s] %-24s", label_.c_str(), bar.c_str(), detail.c_str());
    std::fflush(stderr);
}

void ProgressBar::update(double fraction, const std::string& detail) {
    // Adding 0.5 rounds to the nearest cell: 0.25 gives 7.5 + 0.5, so 8 of 30.
    const int filled = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * kWidth + 0.5);
    draw(std::string(filled, '#') + std::string(kWidth - filled, '.'), detail);
}

void ProgressBar::pulse(const std::string& detail) {
    constexpr int kMarker = 3;
    // Back and forth across the bar.
    const int span = kWidth - kMarker;
    // With span 27 the cycle is 54 steps: step 27 puts the marker at the right end, step 28 at 26,
    // step 54 back at 0.
    const int position = step_ % (2 * span) < span ? step_ % (2 * span) : 2 * span - step_ % (2 * span);
    ++step_;
    draw(std::string(position, ' ') + "<=>" + std::string(kWidth - kMarker - position, ' '), detail);
}

void ProgressBar::finish(const std::string& detail) {
    update(1.0, detail);
    if (enabled_) std::fprintf(stderr, "\n");
    finished_ = true;
}

}  // namespace tarno_cli

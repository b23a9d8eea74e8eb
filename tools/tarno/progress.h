#pragma once

// A progress bar on standard error, drawn only when it is a terminal.

#include <string>

namespace tarno_cli {

class ProgressBar {
public:
    explicit ProgressBar(std::string label);
    ~ProgressBar();
    // fraction from 0 to 1; detail is shown after the bar.
    void update(double fraction, const std::string& detail);
    // Busy with no known length: a marker that moves on each call.
    void pulse(const std::string& detail);
    void finish(const std::string& detail);

private:
    void draw(const std::string& bar, const std::string& detail);

    std::string label_;
    bool enabled_;
    bool finished_ = false;
    int step_ = 0;
};

}  // namespace tarno_cli

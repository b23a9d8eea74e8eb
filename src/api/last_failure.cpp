#include "api/last_failure.h"

namespace tarno {

namespace {

struct LastFailure {
    bool failed = false;
    std::string text;
};

thread_local LastFailure last;

}  // namespace

void recordSuccess() noexcept {
    last.failed = false;
}

void recordFailure(const std::string& text) noexcept {
    last.failed = true;
    try {
        last.text = text;
    } catch (...) {
        last.text.clear();
    }
}

bool lastFailure(const std::string*& text) noexcept {
    text = &last.text;
    return last.failed;
}

}  // namespace tarno

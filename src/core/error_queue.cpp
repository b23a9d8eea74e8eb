#include "core/error_queue.h"

#include <deque>
#include <mutex>

namespace tarno {
namespace {

struct ErrorQueue {
    std::mutex lock;
    std::deque<std::string> texts;
};

ErrorQueue& errorQueue() {
    static ErrorQueue queue;
    return queue;
}

}  // namespace

void pushError(std::string text) {
    ErrorQueue& queue = errorQueue();
    std::lock_guard<std::mutex> lock(queue.lock);
    queue.texts.push_back(std::move(text));
}

bool takeError(std::string& text) {
    ErrorQueue& queue = errorQueue();
    std::lock_guard<std::mutex> lock(queue.lock);
    if (queue.texts.empty()) return false;
    text = std::move(queue.texts.front());
    queue.texts.pop_front();
    return true;
}

}  // namespace tarno

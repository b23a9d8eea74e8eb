/*
 * Failure texts pass through one mutex-guarded deque, pushed at the back and taken from the front,
 * with a running byte total kept equal to the summed sizes of the texts held.
 */
#include "core/error_queue.h"

#include <deque>
#include <mutex>

namespace tarno {
namespace {

struct ErrorQueue {
    std::mutex lock;
    std::deque<std::string> texts;
    size_t bytes = 0;
};

ErrorQueue& errorQueue() {
    static ErrorQueue queue;
    return queue;
}

}  // namespace

void pushError(std::string text) {
    ErrorQueue& queue = errorQueue();
    std::lock_guard<std::mutex> lock(queue.lock);
    // Read before the move, which leaves the size of text unspecified.
    const size_t size = text.size();
    queue.texts.push_back(std::move(text));
    queue.bytes += size;
    // A 5 MiB text pushed after two small ones evicts both, then stays over the byte bound until
    // it is taken or the next push drops it.
    while (queue.texts.size() > 1 &&
           (queue.texts.size() > kMaxQueuedErrors || queue.bytes > kMaxQueuedErrorBytes)) {
        queue.bytes -= queue.texts.front().size();
        queue.texts.pop_front();
    }
}

bool takeError(std::string& text) {
    ErrorQueue& queue = errorQueue();
    std::lock_guard<std::mutex> lock(queue.lock);
    if (queue.texts.empty()) return false;
    text = std::move(queue.texts.front());
    queue.texts.pop_front();
    queue.bytes -= text.size();
    return true;
}

}  // namespace tarno

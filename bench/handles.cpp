#include "handles.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "api/handle_factories.h"
#include "api/instrument_call.h"

namespace tarno::bench {

TARNO_HANDLE openTcp(uint16_t port) {
    return TARNO_open_socket("127.0.0.1", port);
}

TARNO_HANDLE openSimulated() {
    return toHandle(openSimulatedHandle());
}

TARNO_HANDLE openSerial(const std::string&) {
    return nullptr;
}

std::vector<TARNO_HANDLE> openMany(size_t count, size_t openers,
                                   const std::function<TARNO_HANDLE(size_t)>& open) {
    std::vector<TARNO_HANDLE> handles;
    std::mutex handlesLock;
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < openers; ++i) {
        threads.emplace_back([&] {
            for (size_t index; (index = next++) < count;) {
                const TARNO_HANDLE handle = open(index);
                if (handle == nullptr) continue;
                std::lock_guard<std::mutex> lock(handlesLock);
                handles.push_back(handle);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    return handles;
}

void closeAll(std::vector<TARNO_HANDLE>& handles) {
    for (TARNO_HANDLE handle : handles) TARNO_close_handle(handle);
    handles.clear();
}

}  // namespace tarno::bench

/*
 * Gets the benchmark rows their handles: over TCP, simulated in process, or on pseudo-terminals
 * entered in a sysfs fixture. openSerial finds a terminal only through the serial number
 * AttachedPtys gave it, so that object must exist first.
 */
#include "handles.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "api/handle_factories.h"
#include "api/handle_registry.h"
#include "api/instrument_call.h"
#include "support/sysfs_fixture.h"

namespace tarno::bench {

TARNO_HANDLE openTcp(uint16_t port) {
    return TARNO_open_socket("127.0.0.1", port);
}

TARNO_HANDLE openSimulated() {
    return adoptHandle(openSimulatedHandle());
}

struct AttachedPtys::Tree {
    test::SysfsFixture sys;
};

AttachedPtys::AttachedPtys(const std::vector<std::string>& ptyPaths) : tree_(std::make_unique<Tree>()) {
    for (size_t i = 0; i < ptyPaths.size(); ++i) {
        test::SysfsFixture::UsbDevice device;
        device.manufacturer = "Mervalin";
        device.product = "TARNO analyser";
        device.serial = serialNumber(i);
        // Path 3, for example, becomes device "1-4" with "ttyUSB3" and serial "BENCH3", which
        // openSerial(3) asks for.
        const std::string usbName = "1-" + std::to_string(i + 1);
        tree_->sys.addUsbDevice(usbName, device);
        tree_->sys.addUsbTty(usbName, "ttyUSB" + std::to_string(i), ptyPaths[i]);
    }
}

// Defined here because unique_ptr needs the complete Tree to delete it.
AttachedPtys::~AttachedPtys() = default;

std::string AttachedPtys::serialNumber(size_t index) {
    return "BENCH" + std::to_string(index);
}

TARNO_HANDLE openSerial(size_t index) {
    return TARNO_open_sn(AttachedPtys::serialNumber(index).c_str());
}

std::vector<TARNO_HANDLE> openMany(size_t count, size_t openers,
                                   const std::function<TARNO_HANDLE(size_t)>& open) {
    std::vector<TARNO_HANDLE> handles;
    std::mutex handlesLock;
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < openers; ++i) {
        threads.emplace_back([&] {
            // The atomic counter gives each index to one thread; handles land in order of
            // completion, not of index.
            for (size_t index; (index = next++) < count;) {
                const TARNO_HANDLE handle = open(index);
                // A failed open is skipped, not retried, so callers must compare the size with
                // count.
                if (handle == nullptr) continue;
                // Locked only for the push, so that the opens overlap.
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
    // Leaves no closed handle behind to be closed twice.
    handles.clear();
}

}  // namespace tarno::bench

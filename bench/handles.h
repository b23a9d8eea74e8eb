#pragma once

// Opening the handles the rows measure.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tarno.h"

namespace tarno::bench {

TARNO_HANDLE openTcp(uint16_t port);
// A handle on an in-process simulated instrument, whatever the mode.
TARNO_HANDLE openSimulated();
// Makes the pseudo-terminal slaves look like attached instruments to
// discovery, for as long as it lives.
class AttachedPtys {
public:
    explicit AttachedPtys(const std::vector<std::string>& ptyPaths);
    ~AttachedPtys();
    AttachedPtys(const AttachedPtys&) = delete;
    AttachedPtys& operator=(const AttachedPtys&) = delete;

    // The serial number TARNO_open_sn finds the index-th one by.
    static std::string serialNumber(size_t index);

private:
    struct Tree;
    std::unique_ptr<Tree> tree_;
};

// A serial handle on the index-th attached pseudo-terminal.
TARNO_HANDLE openSerial(size_t index);

// Opens count handles with open, from openers threads side by side (a TCP
// open waits a second for stale input); the handles that opened.
std::vector<TARNO_HANDLE> openMany(size_t count, size_t openers,
                                   const std::function<TARNO_HANDLE(size_t)>& open);
void closeAll(std::vector<TARNO_HANDLE>& handles);

}  // namespace tarno::bench

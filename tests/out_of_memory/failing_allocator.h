#pragma once

// Allocation failure on demand, for the test executable that links
// failing_allocator.cpp (it replaces the global operator new and delete, so
// no other executable may link it). While a FailingAllocations is alive, the
// calling thread's allocations after the first `allowed` fail: operator new
// throws std::bad_alloc, its nothrow form returns null. Other threads
// allocate as usual.

#include <cstddef>

namespace tarno::test {

class FailingAllocations {
public:
    explicit FailingAllocations(size_t allowed);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

    // The allocations tried on this thread since the start, and how many of
    // them failed.
    size_t tried() const;
    size_t refused() const;
};

}  // namespace tarno::test

// The replaced global allocation functions: malloc and free, with a
// per-thread countdown that a FailingAllocations sets.

#include "out_of_memory/failing_allocator.h"

#include <cstdlib>
#include <new>

namespace {

struct Countdown {
    bool active = false;
    size_t allowed = 0;
    size_t tried = 0;
    size_t refused = 0;
};

thread_local Countdown countdown;

// False when this allocation is to fail.
bool mayAllocate() noexcept {
    if (!countdown.active) return true;
    if (countdown.tried++ < countdown.allowed) return true;
    ++countdown.refused;
    return false;
}

void* allocate(size_t size) noexcept {
    return mayAllocate() ? std::malloc(size == 0 ? 1 : size) : nullptr;
}

}  // namespace

namespace tarno::test {

FailingAllocations::FailingAllocations(size_t allowed) {
    countdown = Countdown{true, allowed, 0, 0};
}

FailingAllocations::~FailingAllocations() {
    countdown.active = false;
}

size_t FailingAllocations::tried() const {
    return countdown.tried;
}

size_t FailingAllocations::refused() const {
    return countdown.refused;
}

}  // namespace tarno::test

void* operator new(size_t size) {
    void* memory = allocate(size);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

void* operator new[](size_t size) {
    return operator new(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, size_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, size_t) noexcept {
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

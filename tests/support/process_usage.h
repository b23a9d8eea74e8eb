#pragma once

// What the test process holds right now: threads, open descriptors, memory.
// Counted before and after a test's work to show that the library leaves
// nothing behind.

#include <chrono>
#include <cstddef>

namespace tarno::test {

struct ProcessUsage {
    size_t threads = 0;
    size_t descriptors = 0;
    size_t residentBytes = 0;      // resident set now
    size_t peakResidentBytes = 0;  // highest resident set so far
};

ProcessUsage processUsage();

// CPU time the process has used so far, all threads together, in seconds.
double processCpuSeconds();

// The usage once threads and descriptors have come down to those of target,
// or as it stands after within. A thread that has been joined can still be
// listed by the system for a moment after pthread_join returns.
ProcessUsage settledProcessUsage(const ProcessUsage& target,
                                 std::chrono::milliseconds within = std::chrono::seconds(2));

// Sanitizer builds, told apart by GCC's macros or Clang's feature tests.
#if defined(__has_feature)
#define TARNO_TEST_HAS_FEATURE(name) __has_feature(name)
#else
#define TARNO_TEST_HAS_FEATURE(name) 0
#endif

// True when the build runs under AddressSanitizer, whose quarantine keeps
// freed memory resident, so that resident-set sizes say little.
constexpr bool underAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__) || TARNO_TEST_HAS_FEATURE(address_sanitizer)
    return true;
#else
    return false;
#endif
}

// True when the build runs under ThreadSanitizer, whose shadow memory adds
// several bytes of resident memory for every byte the process touches.
constexpr bool underThreadSanitizer() {
#if defined(__SANITIZE_THREAD__) || TARNO_TEST_HAS_FEATURE(thread_sanitizer)
    return true;
#else
    return false;
#endif
}

}  // namespace tarno::test

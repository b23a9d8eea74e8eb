// The idle watcher's thread is made with the first TCP handle. When the
// system cannot make it (address-space or thread limit), the open still
// gives a handle, and a later open starts the watcher.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "support/loopback_peer.h"
#include "support/process_usage.h"
#include "tarno.h"

namespace tarno::test {
namespace {

// The process's mapped address space, in bytes.
size_t mappedBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

constexpr int kThreadMadeAnyway = 13;

// In a child of its own, so that the limit and the watcher are fresh: the
// exit status says which step failed.
int watcherAfterAFailedStart() {
    TARNO_Init(0);
    LoopbackPeer peer;
    rlimit original{};
    if (getrlimit(RLIMIT_AS, &original) != 0) return 10;
    // Room for small allocations, none for a thread's stack.
    rlimit tight = original;
    tight.rlim_cur = mappedBytes() + (size_t{1} << 20);
    if (setrlimit(RLIMIT_AS, &tight) != 0) return 11;
    const size_t before = processUsage().threads;
    TARNO_HANDLE first = TARNO_open_socket("127.0.0.1", peer.port());
    const size_t afterFirst = processUsage().threads;
    setrlimit(RLIMIT_AS, &original);
    if (first == nullptr) return 12;
    if (afterFirst != before) return kThreadMadeAnyway;
    TARNO_HANDLE second = TARNO_open_socket("127.0.0.1", peer.port());
    if (second == nullptr) return 14;
    if (processUsage().threads != before + 1) return 15;  // no watcher now either
    TARNO_close_handle(first);
    TARNO_close_handle(second);
    return 0;
}

TEST(WatcherStart, AWatcherThatCouldNotStartStartsWithALaterOpen) {
    if (underAddressSanitizer() || underThreadSanitizer())
        GTEST_SKIP() << "the sanitizers reserve the address space";
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(watcherAfterAFailedStart());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kThreadMadeAnyway)
        GTEST_SKIP() << "the limit did not keep the thread from starting";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tarno::test

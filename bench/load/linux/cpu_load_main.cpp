// A CPU-bound process for the busy-machine rows: it computes on one core
// until its standard input ends or a time limit passes, whichever is first.
//
//   tarno_bench_load CORE SECONDS
//
// Prints "ready" once it runs on CORE.

#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// About a millisecond of arithmetic the compiler cannot drop.
unsigned work(unsigned state) {
    for (int i = 0; i < 200000; ++i) state = state * 1664525u + 1013904223u;
    return state;
}

bool inputEnded() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 0) <= 0) return false;
    char ignored[64];
    return ::read(STDIN_FILENO, ignored, sizeof ignored) <= 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tarno_bench_load CORE SECONDS\n");
        return 2;
    }
    cpu_set_t cores;
    CPU_ZERO(&cores);
    CPU_SET(std::atoi(argv[1]), &cores);
    if (::sched_setaffinity(0, sizeof cores, &cores) != 0) {
        std::perror("sched_setaffinity");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    volatile unsigned sink = 1;
    while (std::chrono::steady_clock::now() < deadline && !inputEnded()) sink = work(sink);
    return 0;
}

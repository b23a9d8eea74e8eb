// Core restrictions through sched_setaffinity: on every thread listed in
// /proc/self/task, or on the calling thread.

#include <dirent.h>
#include <sched.h>

#include <cstdlib>

#include "cpu_affinity.h"

namespace tarno::bench {

namespace {

cpu_set_t setOf(const std::vector<int>& cores) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int core : cores) CPU_SET(core, &set);
    return set;
}

// Applies set to every thread of the process; false when one refused.
bool restrictThreads(const cpu_set_t& set) {
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) return false;
    bool all = true;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const pid_t thread = static_cast<pid_t>(std::atoi(entry->d_name));
        // A refusal is remembered, but the remaining threads are still restricted.
        if (::sched_setaffinity(thread, sizeof set, &set) != 0) all = false;
    }
    ::closedir(tasks);
    return all;
}

}  // namespace

std::vector<int> allowedCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cores;
    // Id 0 means the calling thread, so its set stands for the whole process; the list is empty on
    // failure.
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return cores;
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (CPU_ISSET(core, &set)) cores.push_back(core);
    }
    return cores;
}

// before_ is filled ahead of the body, while the old set still applies. An empty list changes
// nothing and leaves pinned_ false.
ProcessPinning::ProcessPinning(const std::vector<int>& cores) : before_(allowedCores()) {
    pinned_ = !cores.empty() && restrictThreads(setOf(cores));
}

ProcessPinning::~ProcessPinning() {
    restrictThreads(setOf(before_));
}

ThreadPinning::ThreadPinning(std::optional<int> core) {
    // before_ stays empty, which tells the destructor to restore nothing, and pinned_ keeps its
    // initial true.
    if (!core) return;
    before_ = allowedCores();
    const cpu_set_t set = setOf({*core});
    pinned_ = ::sched_setaffinity(0, sizeof set, &set) == 0;
}

ThreadPinning::~ThreadPinning() {
    if (before_.empty()) return;
    // This acts on the calling thread, so the object must be destroyed on the thread that made it.
    const cpu_set_t set = setOf(before_);
    ::sched_setaffinity(0, sizeof set, &set);
}

}  // namespace tarno::bench

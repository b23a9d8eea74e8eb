// Process usage from /proc/self.

#include <dirent.h>

#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "support/process_usage.h"

namespace tarno::test {
namespace {

// Entries of a folder, without "." and "..".
size_t entriesIn(const char* path) {
    DIR* folder = ::opendir(path);
    if (folder == nullptr) return 0;
    size_t count = 0;
    // readdir gives null at the end of the folder, which ends the count.
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") ++count;
    }
    ::closedir(folder);
    return count;
}

// A "VmRSS:   1234 kB" line of /proc/self/status, in bytes.
size_t statusKilobytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    // Goes word by word, so the key with its colon has to be a whole word. For "VmRSS:   1234 kB"
    // the next read skips the spaces and takes 1234, giving 1234 * 1024 = 1263616 bytes.
    while (status >> word) {
        if (word == key + ":") {
            size_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
    }
    // Also reached when the file can't be opened, so 0 means that no figure was found.
    return 0;
}

}  // namespace

ProcessUsage processUsage() {
    ProcessUsage usage;
    usage.threads = entriesIn("/proc/self/task");
    // The folder being listed holds a descriptor of its own.
    usage.descriptors = entriesIn("/proc/self/fd") - 1;
    usage.residentBytes = statusKilobytes("VmRSS");
    usage.peakResidentBytes = statusKilobytes("VmHWM");
    return usage;
}

double processCpuSeconds() {
    // clock() counts the processor time of the whole process, so with several busy threads it can
    // advance faster than real time.
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

ProcessUsage settledProcessUsage(const ProcessUsage& target, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    ProcessUsage usage = processUsage();
    // Threads and descriptors alone decide the wait; the memory figures may still be above the
    // target. When the deadline passes first, the last reading is returned as it is, so callers
    // compare it themselves.
    while ((usage.threads > target.threads || usage.descriptors > target.descriptors) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        usage = processUsage();
    }
    return usage;
}

}  // namespace tarno::test

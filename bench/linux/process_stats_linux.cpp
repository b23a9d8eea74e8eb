// Process figures from getrusage and /proc/self.

#include <dirent.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

#include "process_stats.h"

namespace tarno::bench {

namespace {

// A number field of /proc/self/status ("Threads:", "VmHWM:", ...).
long statusField(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == name) {
            long value = 0;
            status >> value;
            return value;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

double seconds(const timeval& value) {
    return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) / 1e6;
}

}  // namespace

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int threadCount() {
    return static_cast<int>(statusField("Threads:"));
}

int openDescriptors() {
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(folder);
    return count - 1;  // the folder's own descriptor
}

long residentKiB() {
    return statusField("VmRSS:");
}
long peakResidentKiB() {
    return statusField("VmHWM:");
}

// Writing 5 to clear_refs sets the peak back to the present size.
void resetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace tarno::bench

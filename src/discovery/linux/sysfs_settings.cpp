/*
 * Keeps the two folders that Linux discovery reads from in one process-wide record, so tests can
 * point it at another tree. The getters and setters go through read and write, which pick the
 * field by member pointer and hold the same lock. Getters return copies, so a later change doesn't
 * affect a text already handed out.
 */
#include "discovery/linux/sysfs_settings.h"

#include <mutex>

namespace tarno {
namespace {

const char* const kDefaultSysfsRoot = "/sys";
const char* const kDefaultDeviceDirectory = "/dev";

struct Settings {
    std::mutex lock;
    std::string sysfsRoot = kDefaultSysfsRoot;
    std::string deviceDirectory = kDefaultDeviceDirectory;
};

// Built on first use, so it is ready even when called during another file's static initialisation.
Settings& settings() {
    static Settings instance;
    return instance;
}

std::string read(std::string Settings::*field) {
    std::lock_guard<std::mutex> lock(settings().lock);
    return settings().*field;
}

void write(std::string Settings::*field, const std::string& value, const char* fallback) {
    std::lock_guard<std::mutex> lock(settings().lock);
    settings().*field = value.empty() ? fallback : value;
}

}  // namespace

std::string sysfs_root() {
    return read(&Settings::sysfsRoot);
}
std::string device_directory() {
    return read(&Settings::deviceDirectory);
}
void set_sysfs_root(const std::string& root) {
    write(&Settings::sysfsRoot, root, kDefaultSysfsRoot);
}
void set_device_directory(const std::string& directory) {
    write(&Settings::deviceDirectory, directory, kDefaultDeviceDirectory);
}

}  // namespace tarno

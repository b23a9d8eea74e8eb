#include "discovery/linux/sysfs_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "discovery/descriptor_text.h"
#include "discovery/device_table.h"
#include "discovery/linux/sysfs_settings.h"

namespace tarno {
namespace {

// Attributes are short; sysfs hands out at most one page anyway.
constexpr size_t kMaxAttributeBytes = 4096;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::optional<std::string> read_attribute(const std::string& path) {
    // Allocated first: out of memory, no descriptor is left open.
    std::string text(kMaxAttributeBytes, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    size_t used = 0;
    while (used < text.size()) {
        const ssize_t count = ::read(fd, &text[used], text.size() - used);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (count == 0) break;
        used += static_cast<size_t>(count);
    }
    ::close(fd);
    text.resize(used);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

bool list_folder(const std::string& path, std::vector<std::string>& names, int& error) {
    names.clear();
    // Closed however the listing ends, out of memory included.
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(path.c_str()), ::closedir);
    if (folder == nullptr) {
        error = errno;
        return false;
    }
    while (true) {
        errno = 0;
        const dirent* item = ::readdir(folder.get());
        if (item == nullptr) break;
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
            names.emplace_back(item->d_name);
    }
    error = errno;
    return error == 0;
}

bool path_exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

std::string resolved_path(const std::string& path) {
    const std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr), std::free);
    if (resolved == nullptr) return {};
    return std::string(resolved.get());
}

bool natural_less(const std::string& a, const std::string& b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t endA = i;
            size_t endB = j;
            while (endA < a.size() && isDigit(a[endA])) ++endA;
            while (endB < b.size() && isDigit(b[endB])) ++endB;
            // Compare the runs as numbers, ignoring leading zeros.
            while (i + 1 < endA && a[i] == '0') ++i;
            while (j + 1 < endB && b[j] == '0') ++j;
            // With leading zeros gone, the longer run is the larger number, so "ttyUSB2" sorts
            // before "ttyUSB10". Nothing is converted, so a long run cannot overflow.
            if (endA - i != endB - j) return endA - i < endB - j;
            const int order = a.compare(i, endA - i, b, j, endB - j);
            if (order != 0) return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
    }
    // One text is used up here; the one with nothing left sorts first, and equal remainders count
    // as equivalent, as std::sort requires.
    return a.size() - i < b.size() - j;
}

std::optional<std::string> usb_id(const std::string& deviceFolder, const char* attribute) {
    const std::optional<std::string> text = read_attribute(deviceFolder + "/" + attribute);
    if (!text || text->empty() || text->size() > 4) return std::nullopt;
    for (char c : *text) {
        if (!isHexDigit(c)) return std::nullopt;
    }
    char id[8];
    // Pads to the 4 digits the table's ID fields use: "46d" becomes "046d". The checks above limit
    // the input to 1 to 4 hexadecimal digits.
    std::snprintf(id, sizeof id, "%04lx", std::strtoul(text->c_str(), nullptr, 16));
    return std::string(id);
}

std::string usb_string(const std::string& deviceFolder, const char* attribute) {
    const std::optional<std::string> text = read_attribute(deviceFolder + "/" + attribute);
    return text ? descriptor_text(*text, kDescriptorCharacters, kTextCapacity - 1) : std::string();
}

std::string usb_device_above(const std::string& folder) {
    const std::string root = resolved_path(sysfs_root());
    // Entries under the class folders are links, so both paths are resolved first; only then do
    // the parent folders follow the device tree. An unresolvable folder gives an empty path and
    // skips the loop.
    std::string current = resolved_path(folder);
    if (root.empty()) return {};
    // The slash test keeps a root of "/sys" from matching "/sysother", and the size test before it
    // keeps the index in range.
    while (current.size() > root.size() && current.compare(0, root.size(), root) == 0 &&
           current[root.size()] == '/') {
        // An interface folder such as "1-2:1.0" lacks these attributes, so the climb goes on to
        // its device "1-2"; the nearest match wins, before any hub above it.
        if (path_exists(current + "/idVendor") && path_exists(current + "/busnum")) return current;
        current.resize(current.rfind('/'));
    }
    return {};
}

}  // namespace tarno

#include "discovery/device_list_text.h"

#include <cstring>
#include <mutex>

#include "discovery/device_rescan.h"
#include "discovery/text_rules.h"

namespace tarno {
namespace {

constexpr size_t kMinSerialIdentifier = 4;
constexpr std::string_view kProductWord = "tarno";

}  // namespace

int32_t write_list_text(const std::vector<device_entry>& table, char* area, size_t capacity, int32_t kind) {
    int32_t records = 0;
    size_t used = 0;
    for (const device_entry& entry : table) {
        if (entry.kind != kind) continue;
        ++records;
        const char* identifier =
            std::strlen(entry.serial) >= kMinSerialIdentifier ? entry.serial : entry.port_name;
        const std::string_view pieces[] = {identifier,    ",", entry.vid,          "&", entry.pid,       "&",
                                           entry.product, "&", entry.manufacturer, "&", entry.port_name, "&",
                                           "COM",         ","};
        for (std::string_view piece : pieces) {
            if (used + piece.size() >= capacity) return records;
            std::memcpy(area + used, piece.data(), piece.size());
            used += piece.size();
            area[used] = '\0';
        }
    }
    return records;
}

int32_t device_list_text(char* area, size_t capacity, int32_t kind) {
    device_rescan();
    std::lock_guard<std::mutex> lock(device_table_lock());
    return write_list_text(device_table(), area, capacity, kind);
}

int32_t select_instruments(std::string_view rawText, std::string& list) {
    list.clear();
    int32_t pairs = 0;
    std::string_view before;
    bool hasBefore = false;
    size_t start = 0;
    while (true) {
        const size_t comma = rawText.find(',', start);
        const std::string_view token =
            rawText.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (hasBefore && contains(asciiLower(token), kProductWord)) {
            if (pairs > 0) list += ',';
            list.append(before).append(",").append(token);
            ++pairs;
        }
        before = token;
        hasBefore = true;
        if (comma == std::string_view::npos) return pairs;
        start = comma + 1;
    }
}

}  // namespace tarno

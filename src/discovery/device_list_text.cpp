/*
 * Turns the device table into one flat text and picks the product's instruments out of such a
 * text. The writer and the selector share one layout: commas alternate identifier and description,
 * and "&" parts the fields of a description, which names_the_product counts off by position. Only
 * the writing side touches the table and its lock; selection works purely on the text passed in.
 */
#include "discovery/device_list_text.h"

#include <cstring>
#include <mutex>

#include "discovery/device_rescan.h"
#include "discovery/text_rules.h"

namespace tarno {
namespace {

constexpr size_t kMinSerialIdentifier = 4;
constexpr std::string_view kProductWord = "tarno";
// The product and manufacturer fields of a description.
constexpr int kFirstDescriptiveField = 2;
constexpr int kLastDescriptiveField = 3;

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
            // The comparison keeps one byte for the zero: with capacity 10 and 7 bytes used, a
            // piece of 2 fits and a piece of 3 ends the text. The record cut short is already
            // counted.
            if (used + piece.size() >= capacity) return records;
            std::memcpy(area + used, piece.data(), piece.size());
            used += piece.size();
            area[used] = '\0';
        }
    }
    return records;
}

int32_t device_list_text(char* area, size_t capacity, int32_t kind) {
    // Must come before the lock below: the rescan takes the same mutex for its merge, and a
    // std::mutex cannot be locked twice by one thread.
    device_rescan();
    std::lock_guard<std::mutex> lock(device_table_lock());
    return write_list_text(device_table(), area, capacity, kind);
}

int32_t select_instruments(std::string_view rawText, std::string& list) {
    list.clear();
    int32_t pairs = 0;
    std::string_view identifier;
    bool isDescription = false;
    size_t start = 0;
    while (true) {
        const size_t comma = rawText.find(',', start);
        const std::string_view token =
            rawText.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        // Records alternate identifier and description.
        if (!isDescription) {
            // The comma that ends a raw text leaves an empty last token; it lands here as an
            // identifier without a description and adds no pair.
            identifier = token;
        } else if (names_the_product(token)) {
            if (pairs > 0) list += ',';
            list.append(identifier).append(",").append(token);
            ++pairs;
        }
        isDescription = !isDescription;
        if (comma == std::string_view::npos) return pairs;
        start = comma + 1;
    }
}

bool names_the_product(std::string_view description) {
    // vid&pid&product&manufacturer&port_name&COM: only the texts the device
    // gives about itself count, never its identifiers or port.
    size_t start = 0;
    for (int field = 0; field < kLastDescriptiveField + 1; ++field) {
        const size_t end = description.find('&', start);
        const std::string_view text =
            description.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // In "0x40&0x60&Tarno&Mervalin&Com1&COM", fields 0 and 1 are stepped over and field 2
        // matches once lower-cased.
        if (field >= kFirstDescriptiveField && contains(asciiLower(text), kProductWord)) return true;
        if (end == std::string_view::npos) return false;
        start = end + 1;
    }
    return false;
}

}  // namespace tarno

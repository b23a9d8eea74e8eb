// The device-list text on arbitrary device tables and raw texts: the raw
// records written into a work area of arbitrary capacity, the selection of
// the instruments from any raw text, and the simulated list for any buffer
// size. The input is two capacity bytes, then entries separated by LF, each
// with fields separated by TAB (kind, vid, pid, product, manufacturer,
// serial, port name); the whole input is also taken as a raw text.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "discovery/device_list_text.h"
#include "discovery/text_rules.h"
#include "fuzz_support.h"
#include "tarno.h"

using namespace tarno;
using namespace tarno::fuzz;

namespace {

constexpr size_t kAreaBytes = 4096;

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        pieces.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return pieces;
        start = end + 1;
    }
}

std::vector<device_entry> tableOf(std::string_view text) {
    std::vector<device_entry> table;
    for (const std::string& line : split(text, '\n')) {
        const std::vector<std::string> fields = split(line, '\t');
        device_entry& entry = table.emplace_back();
        auto field = [&](size_t i) {
            return i < fields.size() ? std::string_view(fields[i]) : std::string_view();
        };
        entry.kind = field(0).empty() ? DEVICE_COM : static_cast<unsigned char>(field(0)[0]) % 3;
        setField(entry.vid, field(1));
        setField(entry.pid, field(2));
        setField(entry.product, field(3));
        setField(entry.manufacturer, field(4));
        setField(entry.serial, field(5));
        setField(entry.port_name, field(6));
    }
    return table;
}

// The raw text as the list's rule writes it, with nothing cut.
std::string referenceRawText(const std::vector<device_entry>& table, int32_t& records) {
    std::string text;
    records = 0;
    for (const device_entry& entry : table) {
        if (entry.kind != DEVICE_COM) continue;
        ++records;
        text += std::strlen(entry.serial) >= 4 ? entry.serial : entry.port_name;
        text += std::string(",") + entry.vid + "&" + entry.pid + "&" + entry.product + "&" +
                entry.manufacturer + "&" + entry.port_name + "&COM,";
    }
    return text;
}

// Tokens alternate identifier and description; every description whose
// product or manufacturer field names the product, with the identifier before
// it, joined by commas.
std::string referenceSelection(std::string_view raw, int32_t& pairs) {
    const std::vector<std::string> tokens = split(raw, ',');
    std::string list;
    pairs = 0;
    for (size_t i = 1; i < tokens.size(); i += 2) {
        const std::vector<std::string> fields = split(tokens[i], '&');
        bool names = false;
        for (size_t field = 2; field <= 3 && field < fields.size(); ++field)
            names = names || contains(asciiLower(fields[field]), "tarno");
        if (!names) continue;
        if (pairs++ > 0) list += ',';
        list += tokens[i - 1] + "," + tokens[i];
    }
    return list;
}

void checkSelection(std::string_view raw) {
    std::string list = "stale";
    int32_t expectedPairs = 0;
    const std::string expected = referenceSelection(raw, expectedPairs);
    FUZZ_CHECK(select_instruments(raw, list) == expectedPairs);
    FUZZ_CHECK(list == expected);
}

// Writes the table's raw text into capacity bytes of a fenced, zeroed area:
// nothing beyond capacity, always terminated, and a prefix of the whole
// text (all of it when it fits).
void checkRawText(const std::vector<device_entry>& table, size_t capacity) {
    Fenced<kAreaBytes> area;
    std::memset(area.data(), 0, capacity);
    char* text = reinterpret_cast<char*>(area.data());
    const int32_t records = write_list_text(table, text, capacity, DEVICE_COM);
    FUZZ_CHECK(area.guardsIntact());
    for (size_t i = capacity; i < kAreaBytes; ++i)
        FUZZ_CHECK(area.data()[i] == Fenced<kAreaBytes>::kFillByte);
    FUZZ_CHECK(std::memchr(text, '\0', capacity) != nullptr);
    int32_t allRecords = 0;
    const std::string whole = referenceRawText(table, allRecords);
    const std::string written(text);
    FUZZ_CHECK(whole.compare(0, written.size(), written) == 0);
    FUZZ_CHECK(records <= allRecords);
    if (whole.size() < capacity) {
        FUZZ_CHECK(written == whole && records == allRecords);
    }
    checkSelection(written);
}

// In simulation mode: the first size bytes zeroed, the list only when it
// fits, nothing beyond size, and always 3.
void checkSimulatedList(int32_t size) {
    Fenced<256> buffer;
    char* text = reinterpret_cast<char*>(buffer.data());
    FUZZ_CHECK(TARNO_list(text, size) == 3);
    FUZZ_CHECK(buffer.guardsIntact());
    const size_t zeroed = size > 0 ? static_cast<size_t>(size) : 0;
    for (size_t i = 0; i < 256; ++i) {
        unsigned char expected = Fenced<256>::kFillByte;
        if (i < zeroed)
            expected = zeroed >= kSimulatedList.size() && i < kSimulatedList.size()
                           ? static_cast<unsigned char>(kSimulatedList[i])
                           : 0;
        FUZZ_CHECK(buffer.data()[i] == expected);
    }
    FUZZ_CHECK(TARNO_list(nullptr, size) == 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool simulated = (TARNO_Init(1), true);
    static_cast<void>(simulated);
    if (size < 2) return 0;
    const size_t capacity = 1 + ((static_cast<size_t>(data[0]) << 8 | data[1]) % kAreaBytes);
    const std::string_view rest = asText(data + 2, size - 2);
    checkRawText(tableOf(rest), capacity);
    checkSelection(rest);
    checkSimulatedList(static_cast<int32_t>(data[1]) - 8);
    return 0;
}

// The text rules of discovery on arbitrary texts: whether an instance ID
// carries the device's own serial number, whether two IDs name the same
// vendor and product, the port name in a friendly name, the USB entry a port
// claims, and the cutting of device strings. The input is two parameter
// bytes, then texts separated by LF.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "discovery/descriptor_text.h"
#include "discovery/instance_id_rules.h"
#include "discovery/port_claim.h"
#include "discovery/text_rules.h"
#include "fuzz_support.h"

using namespace tarno;
using namespace tarno::fuzz;

namespace {

std::string asciiUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool continuesCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

std::vector<std::string> textsOf(std::string_view input) {
    std::vector<std::string> texts;
    size_t start = 0;
    while (true) {
        const size_t end = input.find('\n', start);
        texts.emplace_back(input.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return texts;
        start = end + 1;
    }
}

// Test A and test B ignore letter case; B is symmetric, and an ID names the
// same vendor and product as itself exactly when it names one at all.
void checkInstanceIdRules(const std::string& first, const std::string& second) {
    const bool carries = carries_own_serial(first);
    FUZZ_CHECK(carries == carries_own_serial(asciiLower(first)));
    FUZZ_CHECK(carries == carries_own_serial(asciiUpper(first)));
    if (carries) {
        const std::string lower = asciiLower(first);
        FUZZ_CHECK(contains(lower, "pid_") && contains(lower, "vid") && !contains(lower, "ftdibus\\vid"));
    }
    const bool same = same_vendor_and_product(first, second);
    FUZZ_CHECK(same == same_vendor_and_product(second, first));
    FUZZ_CHECK(same == same_vendor_and_product(asciiUpper(first), asciiLower(second)));
    const std::string lower = asciiLower(first);
    FUZZ_CHECK(same_vendor_and_product(first, first) == (contains(lower, "vid_") && contains(lower, "pid_")));
}

// Rule C: empty, or "COM", one more character and up to two digits, taken
// from just after the first "(COM".
void checkPortName(const std::string& friendlyName) {
    const std::string name = port_name_from_friendly_name(friendlyName);
    if (!contains(friendlyName, "(COM") || contains(friendlyName, "COM-")) FUZZ_CHECK(name.empty());
    if (name.empty()) return;
    FUZZ_CHECK(name.size() >= 3 && name.size() <= 6 && name.compare(0, 3, "COM") == 0);
    for (size_t i = 4; i < name.size(); ++i) FUZZ_CHECK(isDigit(name[i]));
    FUZZ_CHECK(friendlyName.compare(friendlyName.find("(COM") + 1, name.size(), name) == 0);
}

// Rule D on a scan list of USB entries made from the texts: the entry found
// is an unclaimed one; claiming adds at most one entry and every field
// stays terminated.
void checkPortClaim(const std::vector<std::string>& texts) {
    std::vector<device_entry> scanList;
    for (size_t i = 0; i + 2 < texts.size() && scanList.size() < 8; i += 3) {
        device_entry& entry = scanList.emplace_back();
        setField(entry.vid, texts[i]);
        setField(entry.pid, texts[i + 1]);
        setField(entry.serial, texts[i + 2]);
        if (texts[i].size() % 2 == 1) entry.kind = DEVICE_COM;
    }
    const std::string& instanceId = texts.front();
    const std::string& portName = texts.back();
    const int position = usb_entry_of(scanList, instanceId);
    FUZZ_CHECK(position >= -1 && position < static_cast<int>(scanList.size()));
    if (position >= 0) FUZZ_CHECK(scanList[static_cast<size_t>(position)].kind != DEVICE_COM);

    const size_t before = scanList.size();
    claim_port(scanList, instanceId, portName);
    FUZZ_CHECK(scanList.size() == before + (!portName.empty() && position < 0 ? 1 : 0));
    for (const device_entry& entry : scanList) {
        for (const char* field : {entry.vid, entry.pid, entry.serial, entry.port_name, entry.product}) {
            FUZZ_CHECK(std::memchr(field, '\0',
                                   field == entry.vid || field == entry.pid ? kIdCapacity : kTextCapacity));
        }
    }
    if (portName.empty()) return;
    const device_entry& claimed = position >= 0 ? scanList[static_cast<size_t>(position)] : scanList.back();
    FUZZ_CHECK(claimed.kind == DEVICE_COM);
    FUZZ_CHECK(std::string(claimed.port_name) == std::string(portName.c_str()).substr(0, kTextCapacity - 1));
}

// A device string is cut at a character boundary, to the limits, with its
// separators turned into spaces.
void checkDescriptorText(const std::string& text, size_t maxCharacters, size_t maxBytes) {
    const std::string kept = descriptor_text(text, maxCharacters, maxBytes);
    FUZZ_CHECK(kept.size() <= maxBytes && kept.size() <= text.size());
    size_t characters = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        FUZZ_CHECK(kept[i] != ',' && kept[i] != '&');
        const char original = text[i];
        FUZZ_CHECK(kept[i] == (original == ',' || original == '&' ? ' ' : original));
        if (i == 0 || !continuesCharacter(original)) ++characters;
    }
    FUZZ_CHECK(characters <= maxCharacters);
    if (kept.size() < text.size()) {
        FUZZ_CHECK(kept.empty() || !continuesCharacter(text[kept.size()]));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t maxCharacters = data[0] % 160;
    const size_t maxBytes = data[1] + 1u;
    const std::vector<std::string> texts = textsOf(asText(data + 2, size - 2));
    checkInstanceIdRules(texts.front(), texts.size() > 1 ? texts[1] : texts.front());
    for (const std::string& text : texts) {
        checkPortName(text);
        checkDescriptorText(text, maxCharacters, maxBytes);
    }
    checkPortClaim(texts);
    return 0;
}

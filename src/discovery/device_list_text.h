#pragma once

// The device-list text: one raw record per table entry of a kind, and the
// selection of the instruments among them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/device_table.h"

namespace tarno {

// The list of three simulated instruments, 122 characters.
inline constexpr std::string_view kSimulatedList =
    "TS0001,0x40&0x60&Tarno&Mervalin&Com1&COM,TS0002,0x57&0x3c&Tarno&Mervalin&Com2&COM,"
    "TS0003,0x17&0x35&Tarno&Mervalin&Com3&COM";

// Writes, for each entry of that kind in table order, the record
//   identifier,vid&pid&product&manufacturer&port_name&COM,
// (the identifier is the serial when it has 4 characters or more, else the
// port name). A piece is written only while it leaves room for the
// terminating zero; the first that does not fit ends the text. Returns the
// number of records begun.
int32_t write_list_text(const std::vector<device_entry>& table, char* area, size_t capacity, int32_t kind);

// Rescans, then writes the raw text of the device table's entries of kind.
int32_t device_list_text(char* area, size_t capacity, int32_t kind);

// Picks from the raw text the identifier and description pairs whose
// description names the product, joined by ",". Returns the number of pairs.
int32_t select_instruments(std::string_view rawText, std::string& list);

// The description's product or manufacturer text (its third and fourth
// "&"-separated fields) contains "tarno" in any letter case.
bool names_the_product(std::string_view description);

}  // namespace tarno

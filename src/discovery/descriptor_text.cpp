/*
 * Measures the longest prefix of whole UTF-8 characters within both limits, then copies it and
 * blanks the separators in the copy.
 */
#include "discovery/descriptor_text.h"

namespace tarno {
namespace {

bool continuesCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::string descriptor_text(std::string_view text, size_t maxCharacters, size_t maxBytes) {
    size_t end = 0;
    size_t characters = 0;
    while (end < text.size()) {
        size_t next = end + 1;
        while (next < text.size() && continuesCharacter(text[next])) ++next;
        // Tested before the character is accepted: with maxBytes 2, "aé" (3 bytes) keeps only "a".
        if (characters == maxCharacters || next > maxBytes) break;
        ++characters;
        end = next;
    }
    std::string kept(text.substr(0, end));
    for (char& c : kept) {
        if (c == ',' || c == '&') c = ' ';
    }
    return kept;
}

}  // namespace tarno

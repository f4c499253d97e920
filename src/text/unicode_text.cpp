/*
 * Counts characters and tests whether UTF-8 text is blank. is_blank walks the text with a local
 * decoder and checks each code point against the white-space set. The decoder judges a sequence
 * only by its lead byte's bit pattern and by whether the continuation bytes are there.
 */
#include "text/unicode_text.h"

#include <cstdint>
#include <optional>

namespace kinetta {
namespace {

bool is_continuation_byte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the character at offset and moves offset past it; malformed
// sequences give no code point.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& offset) {
    const auto lead = static_cast<unsigned char>(text[offset++]);
    if (lead < 0x80) return lead;
    // The lead byte fixes how many continuation bytes follow: 110xxxxx one, 1110xxxx two, 11110xxx
    // three. For example C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    std::size_t extra = 0;
    char32_t value = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < extra; ++i) {
        // A cut-short sequence, or a byte outside 10xxxxxx, gives no code point, and is_blank then
        // answers false at once.
        if (offset >= text.size() || !is_continuation_byte(text[offset])) return std::nullopt;
        value = (value << 6) | (static_cast<unsigned char>(text[offset++]) & 0x3F);
    }
    return value;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

std::size_t count_characters(std::string_view utf8) {
    std::size_t count = 0;
    // Each byte that is not 10xxxxxx starts a character, so stray lead bytes in malformed text are
    // counted too.
    for (char byte : utf8) {
        if (!is_continuation_byte(static_cast<unsigned char>(byte))) ++count;
    }
    return count;
}

bool is_blank(std::string_view utf8) {
    std::size_t offset = 0;
    while (offset < utf8.size()) {
        const auto c = next_code_point(utf8, offset);
        if (!c || !is_white_space(*c)) return false;
    }
    return true;
}

}  // namespace kinetta

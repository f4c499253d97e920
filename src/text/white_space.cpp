/*
 * Tests and trims Unicode white space in UTF-8 text, decoding with next_code_point from
 * text/utf8.h.
 */
#include "text/white_space.h"

#include "text/utf8.h"

namespace kinetta {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool is_blank(std::string_view utf8) {
    for (std::size_t position = 0; position < utf8.size();) {
        // Decodes by lead-byte pattern only. A byte that starts no sequence, or a cut-short
        // sequence, gives no code point and makes the text not blank.
        const auto c = next_code_point(utf8, position, Utf8Form::lead_byte_pattern);
        if (!c || !is_white_space(*c)) return false;
    }
    return true;
}

std::string_view trim_white_space(std::string_view utf8) {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool seen_content = false;
    for (std::size_t position = 0; position < utf8.size();) {
        const std::size_t start = position;
        const auto c = next_code_point(utf8, position);
        // The well-formed form is used here. A malformed sequence counts as content, so it is kept
        // inside the trimmed view.
        if (!c || !is_white_space(*c)) {
            if (!seen_content) begin = start;
            seen_content = true;
            end = position;
        }
    }
    return seen_content ? utf8.substr(begin, end - begin) : std::string_view{};
}

}  // namespace kinetta

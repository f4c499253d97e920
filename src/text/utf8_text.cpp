/*
 * Turns raw bytes into UTF-8 with U+FFFD replacements, and trims white space from text taken to be
 * valid already. decode_utf8_lossy is a state machine that reads one byte at a time.
 * next_code_point reads a sequence by its lead byte alone and does not check the continuation
 * bytes. trim_white_space uses it to find the first and last characters that are not white space.
 */
#include "text/utf8_text.h"

namespace kinetta {
namespace {

// Writes the shortest UTF-8 form. The callers pass only U+FFFD or values built under the range
// checks below, all at most U+10FFFF.
void append_code_point(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

constexpr char32_t replacement_character = 0xFFFD;

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    char32_t code_point = 0;
    int bytes_needed = 0;
    int bytes_seen = 0;
    // lower and upper bound the next continuation byte. They are narrowed only for the byte after
    // an E0, ED, F0 or F4 lead, and are reset once that byte is taken.
    unsigned lower = 0x80;
    unsigned upper = 0xBF;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (bytes_needed == 0) {
            ++i;
            if (byte <= 0x7F) {
                out.push_back(static_cast<char>(byte));
            } else if (byte >= 0xC2 && byte <= 0xDF) {
                bytes_needed = 1;
                code_point = byte & 0x1F;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                if (byte == 0xE0) lower = 0xA0;
                if (byte == 0xED) upper = 0x9F;
                bytes_needed = 2;
                code_point = byte & 0x0F;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                if (byte == 0xF0) lower = 0x90;
                if (byte == 0xF4) upper = 0x8F;
                bytes_needed = 3;
                code_point = byte & 0x07;
            } else {
                append_code_point(out, replacement_character);
            }
            continue;
        }
        // i is not advanced, so the failing byte is read again as a lead. For E0 80: E0 narrows
        // lower to A0, 80 fails and gives U+FFFD, then 80 read as a lead gives a second U+FFFD.
        if (byte < lower || byte > upper) {
            // The broken sequence ends here; this byte starts afresh.
            bytes_needed = bytes_seen = 0;
            lower = 0x80;
            upper = 0xBF;
            append_code_point(out, replacement_character);
            continue;
        }
        ++i;
        lower = 0x80;
        upper = 0xBF;
        code_point = (code_point << 6) | (byte & 0x3F);
        if (++bytes_seen == bytes_needed) {
            append_code_point(out, code_point);
            bytes_needed = bytes_seen = 0;
        }
    }
    // Input that ends inside a sequence, such as a trailing E2 82, gives one U+FFFD for the
    // unfinished part.
    if (bytes_needed != 0) append_code_point(out, replacement_character);
    return out;
}

char32_t next_code_point(std::string_view text, std::size_t& position) {
    const auto lead = static_cast<unsigned char>(text[position]);
    // The length comes from the lead alone: below 80 one byte, below E0 two, below F0 three,
    // otherwise four. Continuation bytes are not checked.
    int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code_point = length == 1   ? lead
                          : length == 2 ? lead & 0x1F
                          : length == 3 ? lead & 0x0F
                                        : lead & 0x07;
    // Near the end fewer bytes are read, but position still moves by the full length and may pass
    // text.size(). The callers' loops then end on position < size.
    for (int k = 1; k < length && position + k < text.size(); ++k) {
        code_point = (code_point << 6) | (static_cast<unsigned char>(text[position + k]) & 0x3F);
    }
    position += static_cast<std::size_t>(length);
    return code_point;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
    // begin marks the start of the first character that is not white space, and end the position
    // just past the last such character, so white space inside the text stays. For "  a b ", begin
    // is 2, end is 5, and the result is "a b".
    std::size_t begin = 0;
    std::size_t end = 0;
    bool seen_content = false;
    for (std::size_t position = 0; position < text.size();) {
        const std::size_t start = position;
        if (!is_white_space(next_code_point(text, position))) {
            if (!seen_content) begin = start;
            seen_content = true;
            end = position;
        }
    }
    // Empty text, or text of white space only, gives an empty view.
    return seen_content ? text.substr(begin, end - begin) : std::string_view{};
}

}  // namespace kinetta

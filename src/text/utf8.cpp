/*
 * Decodes UTF-8 through a lead-byte table. lead_byte gives each lead's sequence length, its
 * payload bits and the allowed range of the second byte. next_code_point checks the continuation
 * bytes against that table. replace_invalid_utf8 copies each well-formed sequence's bytes and puts
 * U+FFFD in place of what fails, resynchronising in one of two ways.
 */
#include "text/utf8.h"

namespace kinetta {
namespace {

struct LeadByte {
    std::size_t length;
    char32_t bits;
    // The well-formed range of the byte after the lead.
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
};

std::optional<LeadByte> lead_byte(unsigned char lead, Utf8Form form) {
    if (lead < 0x80) return LeadByte{1, lead};
    if (form == Utf8Form::lead_byte_pattern) {
        if ((lead & 0xE0) == 0xC0) return LeadByte{2, lead & 0x1Fu};
        if ((lead & 0xF0) == 0xE0) return LeadByte{3, lead & 0x0Fu};
        if ((lead & 0xF8) == 0xF0) return LeadByte{4, lead & 0x07u};
        return std::nullopt;
    }
    // C0 and C1 could only start overlong two-byte forms and F5 to FF start nothing, so they are
    // refused. E0 needs a second byte of A0 or more, ED at most 9F (no surrogates), F0 at least
    // 90, and F4 at most 8F (nothing above U+10FFFF).
    if (lead >= 0xC2 && lead <= 0xDF) return LeadByte{2, lead & 0x1Fu};
    if (lead >= 0xE0 && lead <= 0xEF) {
        return LeadByte{3, lead & 0x0Fu, static_cast<unsigned char>(lead == 0xE0 ? 0xA0 : 0x80),
                        static_cast<unsigned char>(lead == 0xED ? 0x9F : 0xBF)};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return LeadByte{4, lead & 0x07u, static_cast<unsigned char>(lead == 0xF0 ? 0x90 : 0x80),
                        static_cast<unsigned char>(lead == 0xF4 ? 0x8F : 0xBF)};
    }
    return std::nullopt;
}

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

}  // namespace

std::optional<char32_t> next_code_point(std::string_view text, std::size_t& position,
                                        Utf8Form form) {
    const auto lead = lead_byte(static_cast<unsigned char>(text[position++]), form);
    if (!lead) return std::nullopt;
    char32_t code_point = lead->bits;
    // position advances only after a byte passes, so a failing byte is left unread and starts the
    // next attempt. E2 82 41 stops with position on the 41.
    for (std::size_t k = 1; k < lead->length; ++k, ++position) {
        if (position >= text.size()) return std::nullopt;
        const auto byte = static_cast<unsigned char>(text[position]);
        const bool in_range = k == 1 ? byte >= lead->second_low && byte <= lead->second_high
                                     : byte >= 0x80 && byte <= 0xBF;
        if (!in_range) return std::nullopt;
        code_point = (code_point << 6) | (byte & 0x3F);
    }
    return code_point;
}

std::string replace_invalid_utf8(std::string_view bytes, Utf8Replacement replacement) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t position = 0; position < bytes.size();) {
        const std::size_t start = position;
        if (next_code_point(bytes, position)) {
            out.append(bytes.substr(start, position - start));
            continue;
        }
        out.append(replacement_character);
        // Otherwise position stays where next_code_point stopped, so E2 82 41 gives one U+FFFD
        // then 'A'. With each_invalid_byte the scan restarts at 82, which is no lead, giving two
        // U+FFFD then 'A'.
        if (replacement == Utf8Replacement::each_invalid_byte) position = start + 1;
    }
    return out;
}

std::size_t count_characters(std::string_view utf8) {
    std::size_t count = 0;
    // Counts the bytes that are not 10xxxxxx, which equals the number of scalar values in
    // well-formed text.
    for (char byte : utf8) {
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
    }
    return count;
}

}  // namespace kinetta

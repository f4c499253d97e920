#pragma once
// Reading UTF-8 that arrives as raw bytes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kinetta {

enum class Utf8Form {
    // As Unicode defines it: no overlong forms, surrogates or values above U+10FFFF.
    well_formed,
    // Any lead byte's bit pattern followed by its continuation bytes.
    lead_byte_pattern,
};

// Reads the character at position and moves past it. A malformed sequence
// gives no code point and is passed over as far as it could still have been
// well formed (at least one byte).
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& position,
                                        Utf8Form form = Utf8Form::well_formed);

enum class Utf8Replacement {
    // One U+FFFD for each maximal invalid subsequence, as browsers decode.
    each_maximal_subpart,
    // One U+FFFD for each byte that starts no well-formed sequence.
    each_invalid_byte,
};

// The bytes as UTF-8, with U+FFFD in place of what is not well formed.
std::string replace_invalid_utf8(std::string_view bytes, Utf8Replacement replacement);

// Unicode scalar values, not bytes or UTF-16 units.
std::size_t count_characters(std::string_view utf8);

}  // namespace kinetta

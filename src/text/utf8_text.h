#pragma once
// UTF-8 helpers for text that arrives from the browser as raw bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace kinetta {

// Decodes bytes as UTF-8, putting U+FFFD in place of each maximal invalid
// subsequence (the replacement browsers and most decoders use).
std::string decode_utf8_lossy(std::string_view bytes);

// Reads the code point at position in valid UTF-8 text and moves past it.
char32_t next_code_point(std::string_view text, std::size_t& position);

// Unicode White_Space, the set that separates words and is trimmed from values.
bool is_white_space(char32_t code_point);

std::string_view trim_white_space(std::string_view text);

}  // namespace kinetta

#pragma once
// Character rules for user-visible texts, which arrive as UTF-8.

#include <cstddef>
#include <string_view>

namespace kinetta {

// Unicode scalar values, not bytes or UTF-16 units.
std::size_t count_characters(std::string_view utf8);

// True when the text is empty or holds only Unicode White_Space characters.
bool is_blank(std::string_view utf8);

}  // namespace kinetta

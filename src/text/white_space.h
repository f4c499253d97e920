#pragma once
// Unicode White_Space: the set that separates words and is trimmed from values.

#include <string_view>

namespace kinetta {

bool is_white_space(char32_t code_point);

// True when the UTF-8 text is empty or holds only white space; a malformed
// sequence is not blank.
bool is_blank(std::string_view utf8);

// The UTF-8 text without white space at either end.
std::string_view trim_white_space(std::string_view utf8);

}  // namespace kinetta

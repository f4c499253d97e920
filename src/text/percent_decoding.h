#pragma once

#include <string>
#include <string_view>

namespace kinetta {

// Decodes %XX escapes; a "%" not followed by two hex digits stays as it is.
// Invalid UTF-8 in the result becomes U+FFFD, so the output is always UTF-8.
std::string percent_decode_lossy(std::string_view text);

// Replaces every invalid UTF-8 sequence with U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace kinetta

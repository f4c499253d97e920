#pragma once
// base64url without padding (RFC 4648 section 5).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kinetta {

std::string encode_base64url(std::span<const std::uint8_t> bytes);

// Strict: no "=", nothing outside the alphabet, no lone last character and no
// stray low bits in the last character.
std::optional<std::string> decode_base64url(std::string_view text);

}  // namespace kinetta

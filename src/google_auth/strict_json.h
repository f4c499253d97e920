#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace kinetta {

// Exactly one JSON value with optional white space around it; no byte-order
// mark, no comments, nothing after it.
std::optional<nlohmann::json> parse_strict_json(std::string_view text);

}  // namespace kinetta

#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace kinetta {

// Compact JSON text; invalid UTF-8 in strings becomes U+FFFD instead of
// throwing, so any value the host holds can be sent to the page.
std::string json_text(const nlohmann::json& value);

}  // namespace kinetta

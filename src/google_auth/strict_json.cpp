#include "google_auth/strict_json.h"

namespace kinetta {

std::optional<nlohmann::json> parse_strict_json(std::string_view text) {
    // The parser would skip a byte-order mark; JSON itself has none.
    if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

}  // namespace kinetta

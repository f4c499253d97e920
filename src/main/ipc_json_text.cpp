/*
 * Writes a JSON value as one line with no indentation, leaving non-ASCII characters unescaped.
 */
#include "main/ipc_json_text.h"

namespace kinetta {

std::string json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kinetta

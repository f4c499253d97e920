#pragma once
// Turns what a transport received into a command payload. Bodies that are
// too large, not JSON, or nested deeper than any page call needs are never
// built into values; they become an unreadable payload with the reason.

#include <cstddef>
#include <string_view>

#include "main/command_request.h"
#include "main/page_wire.h"
#include "platform/result.h"

namespace kinetta {

inline constexpr std::size_t kMaxJsonDepth = 64;

Result<nlohmann::json> parse_request_json(std::string_view text);

// application/json bodies are parsed; anything else stays raw bytes.
CommandPayload parse_command_payload(std::string_view content_type, std::string_view body);

}  // namespace kinetta

#pragma once
// One call of the page, as the transport hands it to the dispatcher.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "main/page_wire.h"

namespace kinetta {

// The arguments arrive as JSON or, when the page sent an array or a byte
// buffer, as raw bytes that no argument can be read from. Arguments too
// large or too deeply nested to be read stay unread: a command that reads
// no argument still runs, any other answers `reason`.
using RawBytes = std::vector<std::uint8_t>;
struct UnreadablePayload {
    std::string reason;
};
using CommandPayload = std::variant<nlohmann::json, RawBytes, UnreadablePayload>;

struct CommandRequest {
    std::string command;
    CommandPayload payload = nlohmann::json::object();
    std::string invoke_key;
    std::string origin;  // origin of the document that sent the request
    WebViewId web_view = 0;
};

}  // namespace kinetta

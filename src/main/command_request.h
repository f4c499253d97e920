#pragma once
// One call of the page, as the transport hands it to the dispatcher.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

namespace kinetta {

using WebViewId = std::uint64_t;

// The arguments arrive as JSON or, when the page sent an array or a byte
// buffer, as raw bytes that no argument can be read from.
using RawBytes = std::vector<std::uint8_t>;
using CommandPayload = std::variant<nlohmann::json, RawBytes>;

struct CommandRequest {
    std::string command;
    CommandPayload payload = nlohmann::json::object();
    std::string invoke_key;
    std::string origin;  // origin of the document that sent the request
    WebViewId web_view = 0;
};

}  // namespace kinetta

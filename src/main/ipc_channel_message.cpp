#include "main/ipc_channel_message.h"

#include <optional>

#include "main/command_texts.h"
#include "main/ipc_payload.h"

namespace kinetta {
namespace {

Result<RawBytes> byte_values(const nlohmann::json& values) {
    RawBytes bytes;
    if (!values.is_array()) return make_error(std::string(kArgumentsNotJsonText));
    bytes.reserve(values.size());
    for (const auto& value : values) {
        if (!value.is_number_unsigned() || value.get<std::uint64_t>() > 255) {
            return make_error(std::string(kArgumentsNotJsonText));
        }
        bytes.push_back(static_cast<std::uint8_t>(value.get<std::uint64_t>()));
    }
    return bytes;
}

// The envelope alone, for a message whose payload cannot be read: the
// payload and the options are skipped as they are read, never built.
Result<nlohmann::json> parse_envelope(std::string_view text) {
    const nlohmann::json::parser_callback_t skip_bulk =
        [](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
            using Event = nlohmann::json::parse_event_t;
            if (depth == 1 && event == Event::key) {
                return parsed != "payload" && parsed != "options";
            }
            const bool opens = event == Event::object_start || event == Event::array_start;
            return !(opens && static_cast<std::size_t>(depth) >= kMaxJsonDepth);
        };
    nlohmann::json parsed = nlohmann::json::parse(text, skip_bulk, false);
    if (parsed.is_discarded()) return make_error(std::string(kArgumentsNotJsonText));
    return parsed;
}

}  // namespace

Result<ChannelMessage> parse_channel_message(std::string_view text) {
    auto parsed = parse_request_json(text);
    std::optional<UnreadablePayload> unreadable;
    if (!parsed) {
        // Only the arguments are too large or too deep: the command still
        // arrives, and answers for itself.
        unreadable = UnreadablePayload{parsed.error()};
        parsed = parse_envelope(text);
        if (!parsed) return make_error(parsed.error());
    }
    nlohmann::json& message = parsed.value();
    if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
        return make_error(std::string(kArgumentsNotJsonText));
    }
    ChannelMessage out;
    out.command = message["cmd"].get<std::string>();
    if (message.contains("invokeKey") && message["invokeKey"].is_string()) {
        out.invoke_key = message["invokeKey"].get<std::string>();
    }
    if (unreadable) {
        out.payload = std::move(*unreadable);
        return out;
    }
    nlohmann::json payload =
        message.contains("payload") ? std::move(message["payload"]) : nlohmann::json::object();
    const auto raw = message.find("raw");
    if (raw != message.end() && raw->is_boolean() && raw->get<bool>()) {
        auto bytes = byte_values(payload);
        if (!bytes) return make_error(bytes.error());
        out.payload = std::move(bytes).value();
    } else {
        out.payload = std::move(payload);
    }
    return out;
}

}  // namespace kinetta

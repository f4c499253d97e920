#include "main/ipc_channel_message.h"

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

}  // namespace

Result<ChannelMessage> parse_channel_message(std::string_view text) {
    auto parsed = parse_request_json(text);
    if (!parsed) return make_error(parsed.error());
    nlohmann::json& message = parsed.value();
    if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
        return make_error(std::string(kArgumentsNotJsonText));
    }
    ChannelMessage out;
    out.command = message["cmd"].get<std::string>();
    if (message.contains("invokeKey") && message["invokeKey"].is_string()) {
        out.invoke_key = message["invokeKey"].get<std::string>();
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

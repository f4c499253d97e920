/*
 * Reads a channel message in two passes over the same text. read_channel_envelope builds only cmd
 * and invokeKey, dropping payload and options as the parser meets them. read_channel_payload
 * parses the text again with the depth check. It then takes the payload, turning a raw array back
 * into bytes.
 */
#include "main/ipc_channel_message.h"

#include "main/command_texts.h"
#include "main/ipc_payload.h"

namespace kinetta {
namespace {

// Accepts only an array of unsigned integers up to 255; e.g. [0, 255] gives two bytes, while
// [256], [-1] or a non-array refuses the whole payload.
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

Result<ChannelEnvelope> read_channel_envelope(std::string_view text) {
    // Checked before parsing, so refusing an oversized text costs no parsing.
    if (text.size() > kMaxRequestBytes) return make_error(std::string(kArgumentsTooLargeText));
    const nlohmann::json::parser_callback_t skip_bulk =
        [](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
            using Event = nlohmann::json::parse_event_t;
            // Returning false for a top-level key drops that key and its value, so payload and
            // options are never built.
            if (depth == 1 && event == Event::key) {
                return parsed != "payload" && parsed != "options";
            }
            const bool opens = event == Event::object_start || event == Event::array_start;
            // Containers opening at depth kMaxJsonDepth or deeper are dropped rather than failing
            // the parse, so cmd and invokeKey can still be read.
            return !(opens && static_cast<std::size_t>(depth) >= kMaxJsonDepth);
        };
    // The false argument makes malformed text come back as a discarded value instead of throwing.
    const nlohmann::json message = nlohmann::json::parse(text, skip_bulk, false);
    if (message.is_discarded() || !message.is_object() || !message.contains("cmd") ||
        !message["cmd"].is_string()) {
        return make_error(std::string(kArgumentsNotJsonText));
    }
    ChannelEnvelope out;
    out.command = message["cmd"].get<std::string>();
    // A missing or non-string key leaves invoke_key empty rather than failing the read.
    if (message.contains("invokeKey") && message["invokeKey"].is_string()) {
        out.invoke_key = message["invokeKey"].get<std::string>();
    }
    return out;
}

Result<CommandPayload> read_channel_payload(std::string_view text) {
    auto parsed = parse_request_json(text);
    // A payload that is too large, too deep or not JSON still succeeds, carrying the reason as an
    // unreadable payload.
    if (!parsed) return CommandPayload(UnreadablePayload{parsed.error()});
    nlohmann::json& message = parsed.value();
    if (!message.is_object()) return make_error(std::string(kArgumentsNotJsonText));
    nlohmann::json payload =
        message.contains("payload") ? std::move(message["payload"]) : nlohmann::json::object();
    const auto raw = message.find("raw");
    // Only a boolean true asks for the byte form; any other raw value is ignored.
    if (raw != message.end() && raw->is_boolean() && raw->get<bool>()) {
        auto bytes = byte_values(payload);
        if (!bytes) return make_error(bytes.error());
        return CommandPayload(std::move(bytes).value());
    }
    return CommandPayload(std::move(payload));
}

}  // namespace kinetta

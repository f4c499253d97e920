/*
 * Reads request bodies into command payloads. JSON bodies go through parse_request_json, which
 * enforces the size and nesting limits. Any other body becomes raw bytes under the same size
 * limit. Each failure becomes an UnreadablePayload carrying its reason text.
 */
#include "main/ipc_payload.h"

#include "main/command_texts.h"

namespace kinetta {

Result<nlohmann::json> parse_request_json(std::string_view text) {
    if (text.size() > kMaxRequestBytes) return make_error(std::string(kArgumentsTooLargeText));
    bool too_deep = false;
    // Deep values are dropped as they are read (and the request refused), so
    // no deeply nested value is ever built, copied or destroyed.
    const nlohmann::json::parser_callback_t depth_check =
        [&too_deep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
            // With the limit at 64, depths 0 to 63 pass untouched; anything reached at depth 64
            // flags the request.
            if (static_cast<std::size_t>(depth) < kMaxJsonDepth) return true;
            too_deep = true;
            // Scalars at that depth are kept, since they cost little; only containers are dropped,
            // and too_deep alone refuses the request.
            return event != nlohmann::json::parse_event_t::object_start &&
                   event != nlohmann::json::parse_event_t::array_start;
        };
    nlohmann::json parsed = nlohmann::json::parse(text, depth_check, false);
    if (parsed.is_discarded() || too_deep) return make_error(std::string(kArgumentsNotJsonText));
    return parsed;
}

CommandPayload parse_command_payload(std::string_view content_type, std::string_view body) {
    // Parameters after ";", such as "; charset=utf-8", are ignored; the media type must then match
    // exactly, case included.
    const std::string_view media_type = content_type.substr(0, content_type.find(';'));
    if (media_type == "application/json") {
        auto parsed = parse_request_json(body);
        if (!parsed) return UnreadablePayload{parsed.error()};
        return std::move(parsed).value();
    }
    if (body.size() > kMaxRequestBytes) {
        return UnreadablePayload{std::string(kArgumentsTooLargeText)};
    }
    return RawBytes(body.begin(), body.end());
}

}  // namespace kinetta

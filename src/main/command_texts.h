#pragma once
// The channel's own texts: what the page reads when a call is rejected before
// a command runs.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kinetta {

std::string not_found_text(std::string_view command);
std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view detail);
std::string missing_key_detail(std::string_view command, std::string_view key);
std::string bytes_payload_detail(std::string_view command, std::string_view key);
// `wanted` describes the expected type, e.g. "a string".
std::string type_error_detail(const nlohmann::json& found, std::string_view wanted);

// A command that could not get a thread to run on; `system_text` says why.
std::string thread_spawn_failed_text(std::string_view system_text);

// Refusals of requests that the page's own bridge never sends.
std::string not_allowed_text(std::string_view command);
inline constexpr std::string_view kInvalidInvokeKeyText = "Invalid invoke key";
inline constexpr std::string_view kNotPostText = "Page commands must be sent with POST";
inline constexpr std::string_view kForeignOriginText = "Requests from this origin are not allowed";
inline constexpr std::string_view kArgumentsTooLargeText = "Command arguments are too large";
inline constexpr std::string_view kArgumentsNotJsonText = "Command arguments are not valid JSON";
inline constexpr std::string_view kTooManyListenersText = "Too many event listeners in this page";

}  // namespace kinetta

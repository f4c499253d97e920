/*
 * Builds the texts the page reads when a call is refused before any command runs, mostly
 * invalid-argument messages assembled from a command name, a key and a detail. found_description
 * names the kind and value of a JSON argument for type errors.
 */
#include "main/command_texts.h"

#include "main/ipc_json_text.h"

namespace kinetta {
namespace {

constexpr char kGrave = '`';

// Signed and unsigned integers both read "integer", floating values read "number"; the default
// covers the remaining kinds, binary and discarded.
std::string found_description(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return value.get<bool>() ? "boolean true" : "boolean false";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "integer " + json_text(value);
        case nlohmann::json::value_t::number_float:
            return "number " + json_text(value);
        case nlohmann::json::value_t::string:
            return "string " + json_text(value);
        case nlohmann::json::value_t::array:
            return "an array";
        case nlohmann::json::value_t::object:
            return "an object";
        default:
            return "binary data";
    }
}

}  // namespace

std::string not_found_text(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}

std::string thread_spawn_failed_text(std::string_view system_text) {
    return "failed to spawn thread: " + std::string(system_text);
}

std::string not_allowed_text(std::string_view command) {
    return "Command " + std::string(command) + " not allowed";
}

std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view detail) {
    // With the missing-key detail, command schedule_reminder and key title give: invalid args
    // `title` for command `schedule_reminder`: command schedule_reminder missing required key
    // title.
    std::string text = "invalid args ";
    text += kGrave;
    text += key;
    text += kGrave;
    text += " for command ";
    text += kGrave;
    text += command;
    text += kGrave;
    text += ": ";
    text += detail;
    return text;
}

std::string missing_key_detail(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string bytes_payload_detail(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " expected a value for key " + std::string(key) +
           " but the IPC call used a bytes payload";
}

// The wanted text comes from the caller, e.g. "a whole number" from the dispatcher's range check.
std::string type_error_detail(const nlohmann::json& found, std::string_view wanted) {
    return "invalid type: " + found_description(found) + ", expected " + std::string(wanted);
}

}  // namespace kinetta

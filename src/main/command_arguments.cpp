/*
 * Reads named members out of a command's argument payload through typed accessors. member
 * underlies them all: an unreadable payload returns its stored reason, a byte payload is an
 * invalid-argument error, and a JSON payload that is not an object or lacks the key yields no
 * value. required turns no value into a missing-key error. text, flag and number then check the
 * type, while the optional accessors also take null as absent.
 */
#include "main/command_arguments.h"

#include "main/command_texts.h"

namespace kinetta {
namespace {

// Names of the wanted type, placed into the type-error detail.
constexpr std::string_view kText = "a string";
constexpr std::string_view kBool = "a boolean";
constexpr std::string_view kNumber = "a number";

}  // namespace

Result<std::optional<nlohmann::json>> CommandArguments::member(std::string_view key) const {
    if (const auto* unreadable = std::get_if<UnreadablePayload>(&payload_)) {
        return make_error(unreadable->reason);
    }
    const auto* json = std::get_if<nlohmann::json>(&payload_);
    if (json == nullptr) {
        return make_error(invalid_args_text(command_, key, bytes_payload_detail(command_, key)));
    }
    // A non-object payload such as an array reads as every key missing, so required reports a
    // missing key rather than a bad payload.
    if (!json->is_object()) return std::optional<nlohmann::json>{};
    const auto found = json->find(key);
    if (found == json->end()) return std::optional<nlohmann::json>{};
    // Returns a copy of the member; the payload itself is left unchanged.
    return std::optional<nlohmann::json>{*found};
}

Result<nlohmann::json> CommandArguments::required(std::string_view key) const {
    auto found = member(key);
    if (!found) return make_error(found.error());
    if (!found.value()) {
        return make_error(invalid_args_text(command_, key, missing_key_detail(command_, key)));
    }
    return std::move(*found.value());
}

Error CommandArguments::type_error(std::string_view key, const nlohmann::json& found,
                                   std::string_view wanted) const {
    return make_error(invalid_args_text(command_, key, type_error_detail(found, wanted)));
}

Result<std::string> CommandArguments::text(std::string_view key) const {
    auto value = required(key);
    if (!value) return make_error(value.error());
    // A null member is not a string, so {"name": null} gives a type error here but no value from
    // optional_text.
    if (!value.value().is_string()) return type_error(key, value.value(), kText);
    return value.value().get<std::string>();
}

Result<bool> CommandArguments::flag(std::string_view key) const {
    auto value = required(key);
    if (!value) return make_error(value.error());
    if (!value.value().is_boolean()) return type_error(key, value.value(), kBool);
    return value.value().get<bool>();
}

Result<double> CommandArguments::number(std::string_view key) const {
    auto value = required(key);
    if (!value) return make_error(value.error());
    // Integers pass and convert, so 3 becomes 3.0; a boolean is not a number and fails.
    if (!value.value().is_number()) return type_error(key, value.value(), kNumber);
    return value.value().get<double>();
}

Result<std::optional<std::string>> CommandArguments::optional_text(std::string_view key) const {
    auto found = member(key);
    if (!found) return make_error(found.error());
    // A missing key and an explicit null both give an empty optional, with no error.
    if (!found.value() || found.value()->is_null()) return std::optional<std::string>{};
    if (!found.value()->is_string()) return type_error(key, *found.value(), kText);
    return std::optional<std::string>{found.value()->get<std::string>()};
}

Result<std::optional<double>> CommandArguments::optional_number(std::string_view key) const {
    auto found = member(key);
    if (!found) return make_error(found.error());
    if (!found.value() || found.value()->is_null()) return std::optional<double>{};
    // Same type rule as number: any JSON number is accepted as a double.
    if (!found.value()->is_number()) return type_error(key, *found.value(), kNumber);
    return std::optional<double>{found.value()->get<double>()};
}

}  // namespace kinetta

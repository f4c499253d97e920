#include "google_auth/id_token_check.h"

#include <string>

#include "google_auth/base64url.h"
#include "google_auth/strict_json.h"

namespace kinetta {
namespace {

// The text after the first "." up to the next "." or the end.
std::optional<std::string_view> payload_segment(std::string_view id_token) {
    const std::size_t first_dot = id_token.find('.');
    if (first_dot == std::string_view::npos) return std::nullopt;
    const std::string_view rest = id_token.substr(first_dot + 1);
    // For "a.b.c" and "a.b" this gives "b"; "a." gives an empty segment.
    return rest.substr(0, rest.find('.'));
}

// A missing claim or one that is not a string fails, so an aud given as an array never matches.
bool string_claim_is(const nlohmann::json& payload, const char* claim, std::string_view wanted) {
    const auto found = payload.find(claim);
    return found != payload.end() && found->is_string() &&
           found->get_ref<const std::string&>() == wanted;
}

bool issuer_is_google(const nlohmann::json& payload, std::string_view issuer_host) {
    const std::string with_scheme = "https://" + std::string(issuer_host);
    return string_claim_is(payload, "iss", issuer_host) ||
           string_claim_is(payload, "iss", with_scheme);
}

// Only a plain unsigned integer counts: no sign, fraction or exponent.
bool expires_after(const nlohmann::json& payload, std::uint64_t now_seconds) {
    // Strictly later: an exp equal to the current second fails.
    const auto found = payload.find("exp");
    return found != payload.end() && found->is_number_unsigned() &&
           found->get<std::uint64_t>() > now_seconds;
}

}  // namespace

bool check_id_token(std::string_view id_token, const IdTokenExpectations& expected, Clock& clock) {
    const std::optional<std::string_view> segment = payload_segment(id_token);
    if (!segment) return false;
    const std::optional<std::string> decoded = decode_base64url(*segment);
    if (!decoded) return false;
    const std::optional<nlohmann::json> payload = parse_strict_json(*decoded);
    if (!payload) return false;
    // Truncates, so 1999 ms gives 1 second; exp 1 then fails.
    const std::uint64_t now_seconds = clock.current_time_ms() / 1000;
    if (!payload->is_object()) return false;
    return string_claim_is(*payload, "aud", expected.client_id) &&
           string_claim_is(*payload, "nonce", expected.nonce) &&
           issuer_is_google(*payload, expected.issuer_host) && expires_after(*payload, now_seconds);
}

}  // namespace kinetta

/*
 * Posts the code, the verifier, the redirect address and the client credentials as a form to the
 * token endpoint, under the sign-in deadline. Each failure becomes a fixed user text: timeout, no
 * response, a non-2xx status, a body that is not strict JSON, a missing or non-string id_token, or
 * a token whose payload fails check_id_token. On success the token string is returned unchanged.
 */
#include "google_auth/token_exchange.h"

#include "google_auth/form_urlencoded.h"
#include "google_auth/id_token_check.h"
#include "google_auth/strict_json.h"

namespace kinetta {

Result<std::string> exchange_authorization_code(const GoogleSignInSettings& settings,
                                                const TokenExchangeRequest& request,
                                                HttpsClient& https, Clock& clock,
                                                const SignInDeadline& deadline) {
    const FormPairs form = {
        {"client_id", settings.client_id},        {"code", request.code},
        {"code_verifier", request.code_verifier}, {"grant_type", "authorization_code"},
        {"redirect_uri", request.redirect_uri},   {"client_secret", settings.client_secret},
    };
    const HttpsResponse response = https.post_form(
        HttpsFormPost{settings.token_endpoint, serialize_form(form), deadline.at()});

    using Outcome = HttpsResponse::Outcome;
    if (response.outcome == Outcome::deadline_passed) return sign_in_timed_out();
    if (response.outcome == Outcome::no_response) {
        return make_error("Unable to finish Google sign-in. Check your connection.");
    }
    // Google's own error description is never read or shown.
    if (response.status < 200 || response.status > 299) {
        return make_error("Google could not finish sign-in. Please try again.");
    }
    const std::optional<nlohmann::json> answer =
        response.outcome == Outcome::complete ? parse_strict_json(response.body) : std::nullopt;
    if (!answer) return make_error("Google returned an invalid response.");

    // find is only called on an object, and a non-object answer is refused in the next test.
    const auto id_token = answer->is_object() ? answer->find("id_token") : answer->end();
    if (!answer->is_object() || id_token == answer->end() || !id_token->is_string()) {
        return make_error("Google did not return an identity token.");
    }
    std::string token = id_token->get<std::string>();
    // The nonce is the one sent in the authorization address, so a token issued for another
    // request fails.
    const IdTokenExpectations expected{settings.client_id, request.nonce, settings.issuer_host};
    if (!check_id_token(token, expected, clock)) {
        return make_error("Google returned an unexpected sign-in response. Please try again.");
    }
    return token;
}

}  // namespace kinetta

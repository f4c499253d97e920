/*
 * Builds the browser address for an OAuth authorization-code request with PKCE. The response type,
 * scopes, S256 method and account-chooser prompt are fixed. The caller's client, redirect, state,
 * nonce and challenge are added, and all pairs are form-encoded after "?". Because "?" is always
 * appended, the endpoint must not already carry a query.
 */
#include "google_auth/authorization_address.h"

#include "google_auth/form_urlencoded.h"

namespace kinetta {

std::string authorization_address(const std::string& endpoint,
                                  const AuthorizationRequest& request) {
    const FormPairs pairs = {
        {"client_id", request.client_id},
        {"redirect_uri", request.redirect_uri},
        {"response_type", "code"},
        {"scope", "openid email profile"},
        {"state", request.state},
        {"nonce", request.nonce},
        {"code_challenge", request.code_challenge},
        {"code_challenge_method", "S256"},
        {"prompt", "select_account"},
    };
    return endpoint + "?" + serialize_form(pairs);
}

}  // namespace kinetta

#pragma once
// Redeems the authorisation code at Google's token endpoint and returns the
// checked ID token exactly as Google sent it.

#include <string>

#include "google_auth/google_sign_in_settings.h"
#include "google_auth/sign_in_deadline.h"
#include "platform/clock.h"
#include "platform/https_client.h"
#include "platform/result.h"

namespace kinetta {

struct TokenExchangeRequest {
    std::string code;
    std::string code_verifier;
    std::string redirect_uri;
    std::string nonce;
};

Result<std::string> exchange_authorization_code(const GoogleSignInSettings& settings,
                                                const TokenExchangeRequest& request,
                                                HttpsClient& https, Clock& clock,
                                                const SignInDeadline& deadline);

}  // namespace kinetta

#pragma once
// What a sign-in uses, and its limits; the header generated from
// google_sign_in_build_values.h.in gives the values this build was configured with.

#include <chrono>
#include <string>

namespace kinetta {

struct GoogleSignInSettings {
    std::string authorization_endpoint;  // https address of the account chooser
    std::string token_endpoint;          // https address the code is redeemed at
    std::string issuer_host;             // the ID token's issuer, without a scheme
    std::string client_id;
    std::string client_secret;
    std::chrono::milliseconds time_limit{180'000};
    std::chrono::milliseconds callback_read_limit{3'000};

    bool has_client_credentials() const { return !client_id.empty() && !client_secret.empty(); }
};

}  // namespace kinetta

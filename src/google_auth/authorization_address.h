#pragma once

#include <string>

namespace kinetta {

struct AuthorizationRequest {
    std::string client_id;
    std::string redirect_uri;
    std::string state;
    std::string nonce;
    std::string code_challenge;
};

// The account chooser's address: endpoint, "?", then the request's pairs.
std::string authorization_address(const std::string& endpoint, const AuthorizationRequest& request);

}  // namespace kinetta

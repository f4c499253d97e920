#pragma once

#include <string>
#include <string_view>

namespace kinetta {

// PKCE S256: base64url of the SHA-256 of the verifier's characters.
std::string code_challenge_for(std::string_view code_verifier);

}  // namespace kinetta

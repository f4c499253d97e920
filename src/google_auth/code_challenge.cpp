/*
 * Computes the PKCE S256 challenge with OpenSSL's SHA-256 over the verifier's bytes and
 * base64url-encodes the 32-byte digest, which always gives 43 characters.
 */
#include "google_auth/code_challenge.h"

#include <openssl/sha.h>

#include <array>

#include "google_auth/base64url.h"

namespace kinetta {

std::string code_challenge_for(std::string_view code_verifier) {
    std::array<std::uint8_t, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(code_verifier.data()), code_verifier.size(),
           digest.data());
    return encode_base64url(digest);
}

}  // namespace kinetta

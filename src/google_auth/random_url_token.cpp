/*
 * Fills 32 bytes from the random source and base64url-encodes them; a failed fill returns its
 * error instead.
 */
#include "google_auth/random_url_token.h"

#include <array>

#include "google_auth/base64url.h"

namespace kinetta {

Result<std::string> random_url_token(RandomSource& random) {
    std::array<std::uint8_t, 32> bytes{};
    if (Status filled = random.fill(bytes); !filled) return make_error(filled.error());
    return encode_base64url(bytes);
}

}  // namespace kinetta

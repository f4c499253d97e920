#pragma once
// The tests on a Google ID token's payload: audience, nonce, issuer, expiry.
// The header and the signature are not looked at.

#include <string_view>

#include "platform/clock.h"

namespace kinetta {

struct IdTokenExpectations {
    std::string_view client_id;
    std::string_view nonce;
    std::string_view issuer_host;
};

// Reads the wall clock once, after the payload has been decoded.
bool check_id_token(std::string_view id_token, const IdTokenExpectations& expected, Clock& clock);

}  // namespace kinetta

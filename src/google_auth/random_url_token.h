#pragma once

#include <string>

#include "platform/random_source.h"
#include "platform/result.h"

namespace kinetta {

// 32 random bytes as base64url: always 43 characters.
Result<std::string> random_url_token(RandomSource& random);

}  // namespace kinetta

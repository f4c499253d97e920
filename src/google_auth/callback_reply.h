#pragma once

#include <string>

#include "google_auth/callback_check.h"

namespace kinetta {

// The whole HTTP response sent back to the browser for an outcome.
std::string callback_reply(CallbackOutcome::Kind outcome);

}  // namespace kinetta

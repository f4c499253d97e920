#pragma once
// One sign-in from opening the loopback listener to the checked ID token.

#include <string>

#include "google_auth/google_sign_in_services.h"
#include "google_auth/google_sign_in_settings.h"
#include "google_auth/sign_in_deadline.h"
#include "platform/result.h"

namespace kinetta {

Result<std::string> google_sign_in_flow(const GoogleSignInSettings& settings,
                                        const GoogleSignInServices& services,
                                        const SignInDeadline& deadline);

}  // namespace kinetta

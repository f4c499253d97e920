#pragma once
// The page command google_sign_in: one sign-in at a time, under one time
// limit; when a sign-in ends the main window comes to the front.

#include <string>

#include "google_auth/google_sign_in_services.h"
#include "google_auth/google_sign_in_settings.h"
#include "google_auth/sign_in_gate.h"
#include "platform/result.h"

namespace kinetta {

// Also the answer when no thread can be had for the sign-in.
inline constexpr const char* sign_in_start_failed_text =
    "Unable to start Google sign-in. Please try again.";

class GoogleSignIn {
  public:
    GoogleSignIn(GoogleSignInSettings settings, GoogleSignInServices services)
        : settings_(std::move(settings)), services_(services) {}

    // Blocks for the whole sign-in: call it on a worker thread. Answers the
    // Google ID token or the text to show the user.
    Result<std::string> google_sign_in();

  private:
    const GoogleSignInSettings settings_;
    const GoogleSignInServices services_;
    SignInGate gate_;
};

}  // namespace kinetta

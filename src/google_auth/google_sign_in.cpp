/*
 * Runs one Google sign-in behind the gate. The build must have client credentials, and only the
 * caller that gets the permit runs the flow, under a deadline that starts now. Whatever the flow
 * returns, the main window is shown and the permit is released before the result goes back.
 */
#include "google_auth/google_sign_in.h"

#include "google_auth/google_sign_in_flow.h"

namespace kinetta {

Result<std::string> GoogleSignIn::google_sign_in() {
    if (!settings_.has_client_credentials()) {
        return make_error("Google sign-in is not set up in this build.");
    }
    std::optional<SignInPermit> permit = gate_.try_enter();
    if (!permit) return make_error("Google sign-in is already open. Finish it in your browser.");

    const SignInDeadline deadline = SignInDeadline::after(settings_.time_limit);
    Result<std::string> result = google_sign_in_flow(settings_, services_, deadline);
    // Showing the window before the release means a new sign-in cannot start until the window is
    // back.
    services_.window.show_main_window();
    permit->release();
    return result;
}

}  // namespace kinetta

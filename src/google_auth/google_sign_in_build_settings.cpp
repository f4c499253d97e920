/*
 * Copies the five values this build was configured with into a GoogleSignInSettings; time_limit
 * and callback_read_limit keep their defaults of 180 and 3 seconds.
 */
#include "google_auth/google_sign_in_settings.h"
#include "google_sign_in_build_values.h"

namespace kinetta {

GoogleSignInSettings google_sign_in_build_settings() {
    GoogleSignInSettings settings;
    settings.authorization_endpoint = google_build_values::authorization_endpoint;
    settings.token_endpoint = google_build_values::token_endpoint;
    settings.issuer_host = google_build_values::issuer_host;
    settings.client_id = google_build_values::client_id;
    settings.client_secret = google_build_values::client_secret;
    return settings;
}

}  // namespace kinetta

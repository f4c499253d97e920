#pragma once
// The platform pieces a sign-in uses; all are owned elsewhere and outlive it.

#include "platform/browser_launcher.h"
#include "platform/clock.h"
#include "platform/https_client.h"
#include "platform/random_source.h"
#include "platform/window_control.h"

namespace kinetta {

struct GoogleSignInServices {
    RandomSource& random;
    BrowserLauncher& browser;
    HttpsClient& https;
    Clock& clock;  // wall clock for the ID token's expiry
    WindowControl& window;
};

}  // namespace kinetta

/*
 * Turns the time left into a poll() timeout and gives the shared timed-out error.
 */
#include "google_auth/sign_in_deadline.h"

#include <algorithm>

namespace kinetta {

int SignInDeadline::poll_timeout_ms(Clock::time_point limit) const {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(std::min(limit, at_) - Clock::now());
    // Rounded up, so 0.2 ms left waits 1 ms, not 0; a negative value clamps to 0 and the one-day
    // cap keeps it within int.
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 24 * 60 * 60 * 1000));
}

Error sign_in_timed_out() { return make_error("Google sign-in timed out. Please try again."); }

}  // namespace kinetta

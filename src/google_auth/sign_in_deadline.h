#pragma once
// The one time limit over a whole sign-in. Waits are cut short by it, but a
// step whose input is already there still runs once it has passed.

#include <chrono>

#include "platform/result.h"

namespace kinetta {

class SignInDeadline {
  public:
    using Clock = std::chrono::steady_clock;

    explicit SignInDeadline(Clock::time_point at) : at_(at) {}
    static SignInDeadline after(Clock::duration limit) {
        return SignInDeadline(Clock::now() + limit);
    }

    Clock::time_point at() const { return at_; }
    bool passed() const { return Clock::now() >= at_; }

    // Milliseconds to wait for poll() until the earlier of limit and this
    // deadline, rounded up; 0 once that moment has come.
    int poll_timeout_ms(Clock::time_point limit) const;

  private:
    Clock::time_point at_;
};

Error sign_in_timed_out();

}  // namespace kinetta

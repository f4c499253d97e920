/*
 * A compare-exchange from false to true grants the one permit; release clears the flag once, and a
 * moved-from or released permit does nothing.
 */
#include "google_auth/sign_in_gate.h"

namespace kinetta {

void SignInPermit::release() {
    if (gate_) gate_->held_.store(false);
    gate_ = nullptr;
}

std::optional<SignInPermit> SignInGate::try_enter() {
    bool expected = false;
    if (!held_.compare_exchange_strong(expected, true)) return std::nullopt;
    return SignInPermit(this);
}

}  // namespace kinetta

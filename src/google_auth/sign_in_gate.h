#pragma once
// One sign-in at a time: the single permit is only ever tried, never awaited.

#include <atomic>
#include <optional>
#include <utility>

namespace kinetta {

class SignInGate;

class SignInPermit {
  public:
    SignInPermit(SignInPermit&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}
    SignInPermit(const SignInPermit&) = delete;
    SignInPermit& operator=(const SignInPermit&) = delete;
    SignInPermit& operator=(SignInPermit&&) = delete;
    ~SignInPermit() { release(); }

    void release();

  private:
    friend class SignInGate;
    explicit SignInPermit(SignInGate* gate) : gate_(gate) {}
    SignInGate* gate_;
};

class SignInGate {
  public:
    std::optional<SignInPermit> try_enter();

  private:
    friend class SignInPermit;
    std::atomic<bool> held_{false};
};

}  // namespace kinetta

/*
 * Records each notification it shows, unless `failure` is set, in which case it returns that
 * message and records nothing.
 */
#pragma once

#include <vector>

#include "platform/notifier.h"

namespace kinetta::testing {

class FakeNotifier final : public Notifier {
  public:
    Status show(const Notification& notification) override {
        if (failure) return make_error(*failure);
        shown.push_back(notification);
        return ok_status();
    }

    std::optional<std::string> failure;
    std::vector<Notification> shown;
};

}  // namespace kinetta::testing

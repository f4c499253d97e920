#pragma once
// Desktop notifications. show() hands the notification over to the desktop
// and answers whether it was taken, waiting no longer than a short, fixed
// time; what happens to it after the hand-over is not reported back. One
// answered as not taken never shows afterwards.

#include <optional>
#include <string>

#include "platform/result.h"

namespace kinetta {

struct Notification {
    std::string title;
    std::string body;
    // "Default" asks for the desktop's default notification sound.
    std::optional<std::string> sound;
    bool silent = false;
};

class Notifier {
  public:
    virtual ~Notifier() = default;
    virtual Status show(const Notification& notification) = 0;
};

}  // namespace kinetta

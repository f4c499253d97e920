#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/notifier.h"

namespace kinetta {

// What show() answers when the service refuses the notification, or cannot
// be reached at all.
inline constexpr std::string_view kNotificationsUnavailableText =
    "Desktop notifications are unavailable";
// What show() answers when the service has not taken the notification in time.
inline constexpr std::string_view kNotificationServiceSilentText =
    "The notification service does not answer";

// Long enough for a busy desktop's service; short enough that a stalled one
// only briefly holds the caller (a task thread, the page waiting for its answer).
inline constexpr std::chrono::milliseconds kNotificationHandoverLimit{2000};

// Desktop notifications through the freedesktop notification service.
// app_name is the product name; icon an icon name or an absolute image path;
// desktop_entry the desktop entry's name without ".desktop", which ties the
// notifications to the application. Create it on the main thread, once.
// All notifications go to the service from one thread of the notifier's own;
// one that its caller was told had failed is not sent, or, when the service
// takes it later, however late, closed as soon as the service answers. A
// service that shows a notification before it answers has shown it by then.
std::unique_ptr<Notifier> create_libnotify_notifier(
    std::string app_name, std::string icon, std::string desktop_entry,
    std::chrono::milliseconds handover_limit = kNotificationHandoverLimit);

}  // namespace kinetta

#pragma once

#include <memory>
#include <string>

#include "platform/notifier.h"

namespace kinetta {

// Desktop notifications through the freedesktop notification service.
// app_name is the product name; icon an icon name or an absolute image path;
// desktop_entry the desktop entry's name without ".desktop", which ties the
// notifications to the application. Create it on the main thread, once.
std::unique_ptr<Notifier> create_libnotify_notifier(std::string app_name, std::string icon,
                                                    std::string desktop_entry);

}  // namespace kinetta

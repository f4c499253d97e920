#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/result.h"
#include "platform/tray.h"

namespace kinetta {

// How long start-up waits for a panel to show the item before the older tray
// stands in: the session bus may not answer, and the menu may never be served.
inline constexpr std::chrono::milliseconds kTrayItemLimit{5000};

// The tray icon as a StatusNotifierItem, shown by today's panels; while no
// panel hosts it (no watcher, the watcher has gone with its panel, or nothing
// has shown it within `item_limit`) the older XEmbed tray icon stands in.
Result<std::unique_ptr<Tray>> make_status_notifier_tray(
    const std::string& identifier, TraySettings settings,
    std::chrono::milliseconds item_limit = kTrayItemLimit);

}  // namespace kinetta

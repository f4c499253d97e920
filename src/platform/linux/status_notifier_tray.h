#pragma once

#include <memory>
#include <string>

#include "platform/result.h"
#include "platform/tray.h"

namespace kinetta {

// The tray icon as a StatusNotifierItem, shown by today's panels; while no
// panel hosts it (no watcher, or the watcher has gone with its panel) the
// older XEmbed tray icon stands in.
Result<std::unique_ptr<Tray>> make_status_notifier_tray(const std::string& identifier,
                                                        TraySettings settings);

}  // namespace kinetta

#pragma once

#include <memory>
#include <string>

#include "platform/result.h"
#include "platform/tray.h"

namespace kinetta {

// StatusNotifierItem tray through libayatana-appindicator (it falls back to
// the older XEmbed protocol by itself). The protocol has no left-click event:
// hosts open the menu on a left click, and a middle click ("secondary
// activate") acts as the first menu item.
Result<std::unique_ptr<Tray>> make_appindicator_tray(const std::string& identifier,
                                                     TraySettings settings);

}  // namespace kinetta

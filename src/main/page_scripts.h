#pragma once
// The scripts the host injects into the page before its own scripts run: the
// bridge `hostBridge` (commands, callbacks, event registry) and the page's
// replaced `Notification` object.

#include <string>
#include <string_view>
#include <vector>

#include "main/page_wire.h"

namespace kinetta {

struct PageScriptSettings {
    std::string invoke_key;  // Z85 text
    std::string ipc_origin;  // "ipc://localhost"
};

// In injection order: the bridge first, the notification object after it.
std::vector<std::string> page_scripts(const PageScriptSettings& settings);

}  // namespace kinetta

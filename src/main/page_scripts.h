#pragma once
// The scripts the host injects into the page before its own scripts run: the
// bridge `hostBridge` (commands, callbacks, event registry) and the page's
// replaced `Notification` object.

#include <string>
#include <string_view>
#include <vector>

namespace kinetta {

// Names of the transport shared by the bridge script and the host.
inline constexpr std::string_view kIpcMessageHandler = "kinettaIpc";
inline constexpr std::string_view kCallbackHeader = "Kinetta-Callback";
inline constexpr std::string_view kErrorHeader = "Kinetta-Error";
inline constexpr std::string_view kInvokeKeyHeader = "Kinetta-Invoke-Key";
// "ok" or "error" on every answer to a POST.
inline constexpr std::string_view kAnswerHeader = "Kinetta-Answer";

struct PageScriptSettings {
    std::string invoke_key;  // Z85 text
    std::string ipc_origin;  // "ipc://localhost"
};

// In injection order: the bridge first, the notification object after it.
std::vector<std::string> page_scripts(const PageScriptSettings& settings);

}  // namespace kinetta

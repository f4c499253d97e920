/*
 * Builds each injected script by appending a call with a JSON argument to an embedded function
 * source. Settings therefore reach the page only as JSON data, never as script text.
 */
#include "main/page_scripts.h"

#include <nlohmann/json.hpp>

#include "main/ipc_json_text.h"

namespace kinetta {
namespace {

constexpr std::string_view kBridgeSource =
#include "main/page_scripts_bridge.js.inc"
    ;

constexpr std::string_view kNotificationSource =
#include "main/page_scripts_notification.js.inc"
    ;

// E.g. source "f" with {} gives "f({});\n"; the source must be an expression that can be called.
std::string call_with(std::string_view function_source, const nlohmann::json& argument) {
    std::string script(function_source);
    script += "(";
    script += json_text(argument);
    script += ");\n";
    return script;
}

}  // namespace

std::vector<std::string> page_scripts(const PageScriptSettings& settings) {
    const nlohmann::json bridge_settings = {
        {"invokeKey", settings.invoke_key},
        {"ipcOrigin", settings.ipc_origin},
        {"channel", kIpcMessageHandler},
        {"headers",
         {{"callback", kCallbackHeader},
          {"error", kErrorHeader},
          {"invokeKey", kInvokeKeyHeader},
          {"answer", kAnswerHeader}}},
    };
    // The notification script gets an empty settings object.
    return {call_with(kBridgeSource, bridge_settings),
            call_with(kNotificationSource, nlohmann::json::object())};
}

}  // namespace kinetta

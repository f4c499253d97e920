/*
 * Builds JavaScript calls on the page's event registry: dispatch receives the event with its
 * payload and the target listener ids, and add receives the event name, the host's listener id and
 * a listener object carrying the page's handler id. Values are embedded as JSON text.
 */
#include "main/event_scripts.h"

#include "main/ipc_json_text.h"

namespace kinetta {
namespace {

constexpr std::string_view kRegistry = "window.hostBridge.hostEventRegistry";

}  // namespace

std::string event_dispatch_script(const std::string& event, const nlohmann::json& payload,
                                  const std::vector<ListenerId>& ids) {
    const nlohmann::json emitted = {{"event", event}, {"payload", payload}};
    return std::string(kRegistry) + ".dispatch(" + json_text(emitted) + "," +
           json_text(nlohmann::json(ids)) + ");";
}

std::string event_registration_script(const std::string& event, ListenerId id,
                                      std::uint32_t handler_id) {
    const nlohmann::json listener = {{"target", {{"kind", "Any"}}}, {"handlerId", handler_id}};
    // The listener id is written as plain decimal digits by std::to_string.
    return std::string(kRegistry) + ".add(" + json_text(nlohmann::json(event)) + "," +
           std::to_string(id) + "," + json_text(listener) + ");";
}

}  // namespace kinetta

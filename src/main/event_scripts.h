#pragma once
// Scripts the host runs in a page to reach its event registry. Every value is
// embedded as JSON, so no event name or payload can change what they do.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "main/event_listeners.h"

namespace kinetta {

// Calls the registry's dispatch with {event, payload} for the listed ids.
std::string event_dispatch_script(const std::string& event, const nlohmann::json& payload,
                                  const std::vector<ListenerId>& ids);

// Adds a listener to the page's registry under the id the host gave it.
std::string event_registration_script(const std::string& event, ListenerId id,
                                      std::uint32_t handler_id);

}  // namespace kinetta

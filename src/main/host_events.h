#pragma once
// Host-to-page events. emit() is safe from any thread: it queues delivery on
// the main loop and returns at once, so callers may hold their own locks.

#include <nlohmann/json.hpp>
#include <string>

namespace kinetta {

class HostEvents {
public:
    virtual ~HostEvents() = default;
    virtual void emit(const std::string& event, const nlohmann::json& payload) = 0;
};

}  // namespace kinetta

#pragma once
// HostEvents for the page: emit() only queues the delivery on the main loop,
// where the deliver function runs the registry's dispatch in every web view.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "main/host_events.h"
#include "platform/main_loop.h"

namespace kinetta {

class EventEmitter final : public HostEvents {
  public:
    using Deliver = std::function<void(const std::string& event, const nlohmann::json& payload)>;

    EventEmitter(MainLoop& main_loop, Deliver deliver)
        : main_loop_(main_loop), deliver_(std::move(deliver)) {}

    void emit(const std::string& event, const nlohmann::json& payload) override;

  private:
    MainLoop& main_loop_;
    Deliver deliver_;
};

}  // namespace kinetta

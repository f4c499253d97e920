#pragma once

#include "platform/main_loop.h"

namespace kinetta {

// Queues work on the GLib default main context (always queued, never run inline).
class GlibMainLoop final : public MainLoop {
public:
    void post(std::function<void()> work) override;
};

}  // namespace kinetta

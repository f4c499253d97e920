#pragma once
// Start-up: assembles the host in a fixed order and runs the event loop.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main/scheduler.h"
#include "platform/desktop.h"
#include "platform/result.h"
#include "platform/single_instance.h"
#include "platform/window_control.h"

namespace kinetta {

// The pieces start-up wires in that live outside the shell itself.
struct AppParts {
    std::vector<std::string> injected_script_hashes;
    // Starts the reminder thread with the second reference to the Scheduler.
    std::function<Status(std::shared_ptr<Scheduler>)> start_reminder_thread;
    // Receives the Scheduler reference for the page commands and the window control.
    std::function<void(std::shared_ptr<Scheduler>, WindowControl&)> register_state;
};

// Answers the process exit code. `instance` was claimed before the desktop
// was set up (a second launch hands over and ends before that); it passes
// the hand-overs of later launches to the shell.
int app_main(Desktop& desktop, SingleInstance& instance, AppParts parts);

}  // namespace kinetta

#pragma once
// The five reminder page commands in the dispatcher's answer shapes: null for
// schedule, preview and stop, a bool for confirm, the file name for prepare.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "main/program_commands.h"
#include "main/scheduler.h"
#include "platform/result.h"

namespace kinetta {

class ReminderCommands {
  public:
    ReminderCommands(std::shared_ptr<Scheduler> scheduler, ReminderServices services);

    Result<nlohmann::json> schedule_reminder(const ScheduleReminderArguments& arguments);
    Result<nlohmann::json> confirm_reminder(const std::string& confirmation, bool allow);
    // Blocks while the line is spoken: call it on a task thread.
    Result<nlohmann::json> prepare_reminder_voice(const std::string& text);
    Result<nlohmann::json> preview_reminder_voice(const std::string& file_name);
    Result<nlohmann::json> stop_reminder_voice();

  private:
    std::shared_ptr<Scheduler> scheduler_;
    ReminderServices services_;
};

}  // namespace kinetta

#pragma once
// Stands in for the program commands until their modules are wired: each one
// says plainly that it is not available, and none pretends to succeed.

#include "main/program_commands.h"

namespace kinetta {

class UnavailableProgramCommands final : public ProgramCommands {
  public:
    Result<nlohmann::json> google_sign_in() override;
    Result<nlohmann::json> confirm_reminder(const std::string& confirmation, bool allow) override;
    Result<nlohmann::json> schedule_reminder(const ScheduleReminderArguments& arguments) override;
    Result<nlohmann::json> stop_reminder_voice() override;
    Result<nlohmann::json> prepare_reminder_voice(const std::string& text) override;
    Result<nlohmann::json> preview_reminder_voice(const std::string& file_name) override;
};

}  // namespace kinetta

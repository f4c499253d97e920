#pragma once
// The six page commands as the program runs them: the reminder scheduler,
// the reminder voice and the Google sign-in behind the dispatcher.

#include <memory>

#include "google_auth/google_sign_in.h"
#include "main/program_commands.h"
#include "main/scheduler.h"
#include "voice/reminder_voice.h"

namespace kinetta {

class HostCommands final : public ProgramCommands {
  public:
    HostCommands(ReminderServices reminders, GoogleSignIn& sign_in)
        : reminders_(reminders), sign_in_(sign_in) {}

    // The managed Scheduler reference; given once, at start-up, before any
    // page can send a command.
    void manage(std::shared_ptr<Scheduler> scheduler) { scheduler_ = std::move(scheduler); }

    Result<nlohmann::json> google_sign_in() override;
    Result<nlohmann::json> confirm_reminder(const std::string& confirmation, bool allow) override;
    Result<nlohmann::json> schedule_reminder(const ScheduleReminderArguments& arguments) override;
    Result<nlohmann::json> stop_reminder_voice() override;
    Result<nlohmann::json> prepare_reminder_voice(const std::string& text) override;
    Result<nlohmann::json> preview_reminder_voice(const std::string& file_name) override;

  private:
    ReminderServices reminders_;
    GoogleSignIn& sign_in_;
    std::shared_ptr<Scheduler> scheduler_;
};

}  // namespace kinetta

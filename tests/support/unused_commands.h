#pragma once
// Program commands for a test that calls only some of them: each answers
// "unused" unless the test's own class overrides it.

#include "main/program_commands.h"

namespace kinetta::testing {

class UnusedCommands : public ProgramCommands {
  public:
    Result<nlohmann::json> google_sign_in() override { return make_error("unused"); }
    Result<nlohmann::json> confirm_reminder(const std::string&, bool) override {
        return make_error("unused");
    }
    Result<nlohmann::json> schedule_reminder(const ScheduleReminderArguments&) override {
        return make_error("unused");
    }
    Result<nlohmann::json> stop_reminder_voice() override { return make_error("unused"); }
    Result<nlohmann::json> prepare_reminder_voice(const std::string&) override {
        return make_error("unused");
    }
    Result<nlohmann::json> preview_reminder_voice(const std::string&) override {
        return make_error("unused");
    }
};

}  // namespace kinetta::testing

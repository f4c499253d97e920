/*
 * Answers each page command with a not-available error text, except stop_reminder_voice, which
 * succeeds with null. None of the commands reads its arguments.
 */
#include "main/program_commands_unavailable.h"

namespace kinetta {

// These texts go to the page unchanged, so they are worded for the user.
Result<nlohmann::json> UnavailableProgramCommands::google_sign_in() {
    return make_error("Google sign-in is not available yet.");
}

Result<nlohmann::json> UnavailableProgramCommands::confirm_reminder(const std::string&, bool) {
    return make_error("Reminder delivery is not available yet.");
}

Result<nlohmann::json> UnavailableProgramCommands::schedule_reminder(
    const ScheduleReminderArguments&) {
    return make_error("Reminder scheduling is not available yet.");
}

// Nothing can be playing, so stopping succeeds; this command never fails.
Result<nlohmann::json> UnavailableProgramCommands::stop_reminder_voice() {
    return nlohmann::json(nullptr);
}

Result<nlohmann::json> UnavailableProgramCommands::prepare_reminder_voice(const std::string&) {
    return make_error("Reminder voice is not available yet.");
}

Result<nlohmann::json> UnavailableProgramCommands::preview_reminder_voice(const std::string&) {
    return make_error("Reminder voice preview is not available yet.");
}

}  // namespace kinetta

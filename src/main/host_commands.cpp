/*
 * Adapts the reminder, voice and sign-in services to the page commands. Each service result
 * becomes a JSON answer through as_json or as_null, and an error passes on with its text
 * unchanged. The two reminder commands also need the Scheduler given by manage().
 */
#include "main/host_commands.h"

namespace kinetta {
namespace {

// Moves the success value into JSON, so T must be a type nlohmann::json can be built from.
template <typename T>
Result<nlohmann::json> as_json(Result<T> result) {
    if (!result) return make_error(result.error());
    return nlohmann::json(std::move(result).value());
}

// For services that report only success or an error text; success answers JSON null.
Result<nlohmann::json> as_null(const Status& status) {
    if (!status) return make_error(status.error());
    return nlohmann::json(nullptr);
}

}  // namespace

Result<nlohmann::json> HostCommands::google_sign_in() { return as_json(sign_in_.google_sign_in()); }

Result<nlohmann::json> HostCommands::confirm_reminder(const std::string& confirmation, bool allow) {
    // The shared pointer starts empty, so until manage() has run this answers the
    // unavailable-state error instead of dereferencing it.
    if (!scheduler_) return make_error(reminder_state_unavailable_error());
    return as_json(kinetta::confirm_reminder(*scheduler_, reminders_, confirmation, allow));
}

Result<nlohmann::json> HostCommands::schedule_reminder(const ScheduleReminderArguments& arguments) {
    if (!scheduler_) return make_error(reminder_state_unavailable_error());
    return as_null(kinetta::schedule_reminder(*scheduler_, reminders_, arguments.due_ms,
                                              arguments.title, arguments.body, arguments.sound,
                                              arguments.voice_file, arguments.confirmation));
}

// Stopping has no failure to report, so null is answered directly.
Result<nlohmann::json> HostCommands::stop_reminder_voice() {
    reminders_.voice.stop_reminder_voice();
    return nlohmann::json(nullptr);
}

Result<nlohmann::json> HostCommands::prepare_reminder_voice(const std::string& text) {
    return as_json(reminders_.voice.prepare_reminder_voice(text));
}

Result<nlohmann::json> HostCommands::preview_reminder_voice(const std::string& file_name) {
    return as_null(reminders_.voice.preview_reminder_voice(file_name));
}

}  // namespace kinetta

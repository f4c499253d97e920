/*
 * Turns the reminder page commands into JSON answers. schedule and confirm go to the free
 * functions kinetta::schedule_reminder and kinetta::confirm_reminder, and the three voice commands
 * go to the voice held in services_. A failure becomes an error result; a success becomes null, a
 * bool or a file name.
 */
#include "main/reminder_commands.h"

namespace kinetta {
namespace {

// Used by schedule and preview, whose success carries no value, so an ok status becomes JSON null.
Result<nlohmann::json> null_or_error(const Status& status) {
    if (!status) return make_error(status.error());
    return nlohmann::json(nullptr);
}

}  // namespace

ReminderCommands::ReminderCommands(std::shared_ptr<Scheduler> scheduler, ReminderServices services)
    : scheduler_(std::move(scheduler)), services_(services) {}

Result<nlohmann::json> ReminderCommands::schedule_reminder(
    const ScheduleReminderArguments& arguments) {
    return null_or_error(kinetta::schedule_reminder(
        *scheduler_, services_, arguments.due_ms, arguments.title, arguments.body, arguments.sound,
        arguments.voice_file, arguments.confirmation));
}

Result<nlohmann::json> ReminderCommands::confirm_reminder(const std::string& confirmation,
                                                          bool allow) {
    auto delivered = kinetta::confirm_reminder(*scheduler_, services_, confirmation, allow);
    if (!delivered) return make_error(delivered.error());
    return nlohmann::json(delivered.value());
}

Result<nlohmann::json> ReminderCommands::prepare_reminder_voice(const std::string& text) {
    auto name = services_.voice.prepare_reminder_voice(text);
    if (!name) return make_error(name.error());
    return nlohmann::json(name.value());
}

Result<nlohmann::json> ReminderCommands::preview_reminder_voice(const std::string& file_name) {
    return null_or_error(services_.voice.preview_reminder_voice(file_name));
}

Result<nlohmann::json> ReminderCommands::stop_reminder_voice() {
    // Has no failure path and always answers null.
    services_.voice.stop_reminder_voice();
    return nlohmann::json(nullptr);
}

}  // namespace kinetta

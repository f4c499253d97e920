#pragma once
// The program's six page commands, with their arguments already read. Each
// answers its JSON value or an error text that the page shows as it stands.
// The inline ones run on the main thread; google_sign_in,
// prepare_reminder_voice and confirm_reminder run on a task thread.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/result.h"

namespace kinetta {

struct ScheduleReminderArguments {
    std::optional<double> due_ms;  // none cancels the pending reminder
    std::string title;
    std::string body;
    bool sound = false;
    std::optional<std::string> voice_file;
    std::optional<std::string> confirmation;
};

class ProgramCommands {
  public:
    virtual ~ProgramCommands() = default;

    // Answers the Google ID token as text.
    virtual Result<nlohmann::json> google_sign_in() = 0;
    // Answers true or false.
    virtual Result<nlohmann::json> confirm_reminder(const std::string& confirmation,
                                                    bool allow) = 0;
    // Answers null.
    virtual Result<nlohmann::json> schedule_reminder(
        const ScheduleReminderArguments& arguments) = 0;
    // Answers null; never an error.
    virtual Result<nlohmann::json> stop_reminder_voice() = 0;
    // Answers the voice file name as text.
    virtual Result<nlohmann::json> prepare_reminder_voice(const std::string& text) = 0;
    // Answers null.
    virtual Result<nlohmann::json> preview_reminder_voice(const std::string& file_name) = 0;
};

}  // namespace kinetta

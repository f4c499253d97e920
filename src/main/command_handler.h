#pragma once
// handle_commands: recognises the program's six commands, reads their
// arguments and runs them inline (main thread) or as tasks whose results are
// posted back to the main loop, where their answers wait.

#include <optional>
#include <string_view>

#include "main/command_answer.h"
#include "main/command_request.h"
#include "main/pending_answers.h"
#include "main/program_commands.h"
#include "platform/main_loop.h"
#include "platform/task_runner.h"

namespace kinetta {

enum class ProgramCommand {
    google_sign_in,
    confirm_reminder,
    schedule_reminder,
    stop_reminder_voice,
    prepare_reminder_voice,
    preview_reminder_voice,
};

// Matched by length in bytes first, then byte by byte; case-sensitive.
std::optional<ProgramCommand> match_program_command(std::string_view name);

struct CommandRunners {
    ProgramCommands& commands;
    TaskRunner& tasks;
    MainLoop& main_loop;
    PendingAnswers& pending;  // lives as long as the tasks
};

// True when the name is one of the six (the command then answers exactly
// once, now or later); false, without answering, otherwise.
bool handle_commands(CommandRequest& request, const AnswerChannel& answer,
                     const CommandRunners& runners);

}  // namespace kinetta

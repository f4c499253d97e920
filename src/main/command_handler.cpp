/*
 * Maps a command name onto one of six program commands, reads that command's arguments with
 * CommandArguments and runs it either on the calling thread or on a task thread. Inline commands
 * answer through the caller's channel before handle_commands returns. Task commands park their
 * answer channel in the pending-answers store, move the request into a shared copy that the task
 * owns, and post the result back to the main loop, where the parked channel is answered by id.
 * When no task can be spawned, the parked answer fails at once with a text chosen per command.
 */
#include "main/command_handler.h"

#include <memory>

#include "google_auth/google_sign_in.h"
#include "main/command_arguments.h"
#include "main/command_texts.h"
#include "voice/voice_texts.h"

namespace kinetta {
namespace {

using Json = nlohmann::json;

// match_program_command uses these lengths as case labels, and duplicate labels do not compile, so
// names of equal length must share one case: google_sign_in is 14 bytes, confirm_reminder 16,
// schedule_reminder 17, stop_reminder_voice 19, and both the prepare and preview names are 22.
constexpr std::string_view kGoogleSignIn = "google_sign_in";
constexpr std::string_view kConfirmReminder = "confirm_reminder";
constexpr std::string_view kScheduleReminder = "schedule_reminder";
constexpr std::string_view kStopReminderVoice = "stop_reminder_voice";
constexpr std::string_view kPrepareReminderVoice = "prepare_reminder_voice";
constexpr std::string_view kPreviewReminderVoice = "preview_reminder_voice";

// Arguments are read in order and the first failure is returned unchanged, so a call missing both
// keys reports only confirmation.
Result<Json> run_confirm_reminder(const CommandArguments& args, ProgramCommands& commands) {
    auto confirmation = args.text("confirmation");
    if (!confirmation) return make_error(confirmation.error());
    auto allow = args.flag("allow");
    if (!allow) return make_error(allow.error());
    return commands.confirm_reminder(confirmation.value(), allow.value());
}

Result<Json> run_schedule_reminder(const CommandArguments& args, ProgramCommands& commands) {
    // The six keys are read in a fixed order and the first failure wins; dueMs, voiceFile and
    // confirmation may be missing or null and then stay empty.
    ScheduleReminderArguments read;
    auto due_ms = args.optional_number("dueMs");
    if (!due_ms) return make_error(due_ms.error());
    read.due_ms = due_ms.value();
    auto title = args.text("title");
    if (!title) return make_error(title.error());
    read.title = std::move(title).value();
    auto body = args.text("body");
    if (!body) return make_error(body.error());
    read.body = std::move(body).value();
    auto sound = args.flag("sound");
    if (!sound) return make_error(sound.error());
    read.sound = sound.value();
    auto voice_file = args.optional_text("voiceFile");
    if (!voice_file) return make_error(voice_file.error());
    read.voice_file = std::move(voice_file).value();
    auto confirmation = args.optional_text("confirmation");
    if (!confirmation) return make_error(confirmation.error());
    read.confirmation = std::move(confirmation).value();
    return commands.schedule_reminder(read);
}

Result<Json> run_preview_reminder_voice(const CommandArguments& args, ProgramCommands& commands) {
    auto file_name = args.text("fileName");
    if (!file_name) return make_error(file_name.error());
    return commands.preview_reminder_voice(file_name.value());
}

Result<Json> run_prepare_reminder_voice(const CommandArguments& args, ProgramCommands& commands) {
    auto text = args.text("text");
    if (!text) return make_error(text.error());
    return commands.prepare_reminder_voice(text.value());
}

// Only the three commands that runs_as_task rejects reach this from handle_commands, so the
// trailing error is not reached from there.
Result<Json> run_inline(ProgramCommand command, const CommandArguments& args,
                        ProgramCommands& commands) {
    switch (command) {
        case ProgramCommand::schedule_reminder:
            return run_schedule_reminder(args, commands);
        case ProgramCommand::stop_reminder_voice:
            return commands.stop_reminder_voice();
        case ProgramCommand::preview_reminder_voice:
            return run_preview_reminder_voice(args, commands);
        default:
            break;
    }
    return make_error("not an inline command");
}

// Each may wait on something outside the program: the browser, speech
// synthesis, the notification service.
Result<Json> run_task(ProgramCommand command, const CommandArguments& args,
                      ProgramCommands& commands) {
    switch (command) {
        case ProgramCommand::google_sign_in:
            return commands.google_sign_in();
        case ProgramCommand::prepare_reminder_voice:
            return run_prepare_reminder_voice(args, commands);
        case ProgramCommand::confirm_reminder:
            return run_confirm_reminder(args, commands);
        default:
            break;
    }
    return make_error("not a task command");
}

// Must name exactly the cases run_task handles: a command listed here but not there answers "not a
// task command", and one handled there but not listed here falls to run_inline's error.
bool runs_as_task(ProgramCommand command) {
    return command == ProgramCommand::google_sign_in ||
           command == ProgramCommand::prepare_reminder_voice ||
           command == ProgramCommand::confirm_reminder;
}

// What a task command answers when no thread can be had to run it. The
// reminder state is fine then; the confirmation names the thread instead.
std::string no_thread_text(ProgramCommand command, const std::string& system_text) {
    // The default case covers prepare_reminder_voice, the one remaining task command.
    switch (command) {
        case ProgramCommand::google_sign_in:
            return sign_in_start_failed_text;
        case ProgramCommand::confirm_reminder:
            return thread_spawn_failed_text(system_text);
        default:
            return voice_texts::speech_failed;
    }
}

}  // namespace

std::optional<ProgramCommand> match_program_command(std::string_view name) {
    // For example "stop_reminder_voice" is 19 bytes, lands in the 19 case and costs one full
    // comparison; a name of any other length costs none.
    switch (name.size()) {
        case kGoogleSignIn.size():
            if (name == kGoogleSignIn) return ProgramCommand::google_sign_in;
            break;
        case kConfirmReminder.size():
            if (name == kConfirmReminder) return ProgramCommand::confirm_reminder;
            break;
        case kScheduleReminder.size():
            if (name == kScheduleReminder) return ProgramCommand::schedule_reminder;
            break;
        case kStopReminderVoice.size():
            if (name == kStopReminderVoice) return ProgramCommand::stop_reminder_voice;
            break;
        case kPrepareReminderVoice.size():
            if (name == kPrepareReminderVoice) return ProgramCommand::prepare_reminder_voice;
            // The preview name has the same 22-byte length as the prepare name, so both are tried
            // in this case.
            if (name == kPreviewReminderVoice) return ProgramCommand::preview_reminder_voice;
            break;
        default:
            break;
    }
    return std::nullopt;
}

bool handle_commands(CommandRequest& request, const AnswerChannel& answer,
                     const CommandRunners& runners) {
    const auto command = match_program_command(request.command);
    // An unknown name returns false without answering, leaving the refusal to the caller.
    if (!command) return false;

    if (!runs_as_task(*command)) {
        // The reader holds references into request, which stays the caller's for this synchronous
        // run.
        const CommandArguments args(request.command, request.payload);
        answer(CommandAnswer::from(run_inline(*command, args, runners.commands)));
        return true;
    }

    // The task owns the request; nobody waits for it. Its answer channel
    // stays here: the task sends back only the result.
    const PendingAnswerId answer_id = runners.pending.hold(answer);
    // Moving the request empties the caller's copy, which is why the dispatcher copies the command
    // name before calling this.
    auto owned = std::make_shared<CommandRequest>(std::move(request));
    // commands, main_loop and pending are captured by reference, so they must outlive any task
    // still running.
    const Status spawned =
        runners.tasks.spawn([owned, answer_id, command = *command, &commands = runners.commands,
                             &main_loop = runners.main_loop, &pending = runners.pending] {
            const CommandArguments args(owned->command, owned->payload);
            Result<Json> result = run_task(command, args, commands);
            // The answer is sent from a main-loop closure, so the pending store is touched on the
            // main thread only.
            main_loop.post([&pending, answer_id, result = std::move(result)] {
                pending.answer(answer_id, CommandAnswer::from(result));
            });
        });
    // A task that did not start will never answer, so the parked answer is failed here to keep one
    // answer per command.
    if (!spawned) {
        runners.pending.answer(answer_id,
                               CommandAnswer::failure(no_thread_text(*command, spawned.error())));
    }
    return true;
}

}  // namespace kinetta

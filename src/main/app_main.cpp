/*
 * Starts the program in a fixed order: the shared Scheduler, the app context built on a thread
 * with an 8 MiB stack, the shell with its second-launch handler, state registration, the data
 * directory and main window, the tray, and the reminder thread. It then runs the desktop loop. Any
 * step that fails writes its text to standard error and returns exit code 1, and after the loop
 * the shell's window pointer is cleared.
 */
#include "main/app_main.h"

#include <iostream>
#include <optional>

#include "context/app_context.h"
#include "main/app_shell.h"
#include "main/handover_message.h"
#include "platform/data_dirs.h"
#include "platform/thread_with_stack.h"

namespace kinetta {
namespace {

constexpr std::size_t context_thread_stack_bytes = 8 * 1024 * 1024;
constexpr int stop_exit_code = 1;

int stop(const std::string& text) {
    std::cerr << text << std::endl;
    return stop_exit_code;
}

}  // namespace

int app_main(Desktop& desktop, SingleInstance& instance, AppParts parts) {
    // First of all, so no command and no thread can run without it.
    auto scheduler = std::make_shared<Scheduler>();

    std::optional<AppContext> context;
    // The context is built inside the lambda on the larger-stack thread and stored in the optional
    // captured by reference.
    const Status context_thread = run_on_thread_with_stack(
        context_thread_stack_bytes,
        [&] { context = build_app_context(parts.injected_script_hashes); });
    if (!context_thread) {
        return stop("unable to create thread with 8MiB stack: " + context_thread.error());
    }

    AppShell shell(desktop);
    // The handler captures the shell by reference; the shell lives until app_main returns.
    instance.on_message([&shell](const std::string& data) {
        const Handover handover = decode_handover(data);
        shell.handle_second_instance(handover.arguments, handover.current_folder);
    });
    if (parts.register_state) parts.register_state(scheduler, shell);

    auto data_dir = local_data_dir(context->identifier);
    if (!data_dir) return stop("Unable to run Kinetta: " + data_dir.error());
    // The close callback only hides the window, so closing leaves the program running in the tray.
    auto window = desktop.create_main_window(*context, data_dir.value(),
                                             {[&shell] { shell.hide_on_close(); }});
    if (!window) return stop("Unable to run Kinetta: " + window.error());
    // Until a window is attached, the shell's show and hide calls do nothing.
    shell.attach_window(window.value().get());

    // Start-up hook: tray first, then the reminder thread.
    auto tray = desktop.create_tray(context->identifier,
                                    shell.tray_settings(context->product_name,
                                                        context->default_icon_png));
    if (!tray) return stop("Failed to setup app: " + tray.error());
    if (parts.start_reminder_thread) {
        const Status started = parts.start_reminder_thread(scheduler);
        if (!started) return stop("failed to spawn thread: " + started.error());
    }

    const int exit_code = desktop.run();
    // Cleared after the loop, so a show task that is still queued finds no window.
    shell.attach_window(nullptr);
    return exit_code;
}

}  // namespace kinetta

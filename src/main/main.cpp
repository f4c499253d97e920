// Kinetta's entry point: the Linux desktop and its services wired to the host core.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "context/app_config.generated.h"
#include "context/app_context.h"
#include "context/embedded_page_files.h"
#include "google_auth/google_sign_in.h"
#include "main/app_shell.h"
#include "main/dispatcher.h"
#include "main/dispatcher_page_channel.h"
#include "main/handover_message.h"
#include "main/host_commands.h"
#include "main/page_scripts.h"
#include "main/scheduler.h"
#include "main/scheduler_thread.h"
#include "platform/browser_launcher.h"
#include "platform/data_dirs.h"
#include "platform/desktop.h"
#include "platform/https_client.h"
#include "platform/linux/application_icon.h"
#include "platform/linux/espeak_speech_engine.h"
#include "platform/linux/gstreamer_audio_player.h"
#include "platform/linux/gtk_desktop.h"
#include "platform/linux/libnotify_notifier.h"
#include "platform/linux/page_channel_gtk.h"
#include "platform/linux/posix_file_system.h"
#include "platform/linux/program_identity.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/unix_single_instance.h"
#include "platform/random_source.h"
#include "platform/single_instance.h"
#include "platform/thread_with_stack.h"
#include "platform/window_control.h"

namespace {

std::string current_folder() {
    std::string folder;
    if (char* cwd = ::getcwd(nullptr, 0)) {
        folder = cwd;
        std::free(cwd);
    }
    return folder;
}

}  // namespace

namespace kinetta {
namespace {

constexpr std::size_t context_thread_stack_bytes = 8 * 1024 * 1024;
constexpr int stop_exit_code = 1;

int stop(const std::string& text) {
    std::cerr << text << std::endl;
    return stop_exit_code;
}

// The pieces start-up wires in that live outside the shell itself.
struct AppParts {
    std::vector<std::string> injected_script_hashes;
    // Starts the reminder thread with the second reference to the Scheduler.
    std::function<Status(std::shared_ptr<Scheduler>)> start_reminder_thread;
    // Receives the Scheduler reference for the page commands and the window control.
    std::function<void(std::shared_ptr<Scheduler>, WindowControl&)> register_state;
};

int app_main(Desktop& desktop, SingleInstance& instance, AppParts parts) {
    // First of all, so no command and no thread can run without it.
    auto scheduler = std::make_shared<Scheduler>();

    std::optional<AppContext> context;
    const Status context_thread = run_on_thread_with_stack(context_thread_stack_bytes, [&] {
        context = build_app_context(parts.injected_script_hashes);
    });
    if (!context_thread) {
        return stop("unable to create thread with 8MiB stack: " + context_thread.error());
    }

    AppShell shell(desktop);
    instance.on_message([&shell](const std::string& data) {
        const Handover handover = decode_handover(data);
        shell.handle_second_instance(handover.arguments, handover.current_folder);
    });
    if (parts.register_state) parts.register_state(scheduler, shell);

    auto data_dir = local_data_dir(context->identifier);
    if (!data_dir) return stop("Unable to run Kinetta: " + data_dir.error());
    auto window = desktop.create_main_window(*context, data_dir.value(),
                                             {[&shell] { shell.hide_on_close(); }});
    if (!window) return stop("Unable to run Kinetta: " + window.error());
    shell.attach_window(window.value().get());

    // Start-up hook: tray first, then the reminder thread.
    auto tray = desktop.create_tray(
        context->identifier, shell.tray_settings(context->product_name, context->default_icon_png));
    if (!tray) return stop("Failed to setup app: " + tray.error());
    if (parts.start_reminder_thread) {
        const Status started = parts.start_reminder_thread(scheduler);
        if (!started) return stop("failed to spawn thread: " + started.error());
    }

    const int exit_code = desktop.run();
    shell.attach_window(nullptr);
    return exit_code;
}

}  // namespace
}  // namespace kinetta

int main(int argc, char** argv) {
    using namespace kinetta;
    // Before the toolkit, the notifications, the data folder or any file: a
    // second launch only hands over, and needs no display to do it.
    auto instance = make_unix_single_instance(config::identifier);
    const std::vector<std::string> arguments(argv, argv + argc);
    if (instance->claim(encode_handover({current_folder(), arguments})) ==
        InstanceRole::handed_over) {
        return 0;
    }
    set_program_identity(config::identifier, config::product_name);

    auto random = make_random_source();
    auto invoke_key = InvokeKey::generate(*random);
    if (!invoke_key) {
        std::cerr << "Unable to run Kinetta: " << invoke_key.error() << std::endl;
        return 1;
    }
    const std::string ipc_origin = std::string(config::ipc_scheme) + "://" + config::ipc_host;

    std::optional<Dispatcher> dispatcher;
    std::optional<DispatcherPageChannel> page_channel;
    auto desktop =
        make_gtk_desktop(argc, argv, [&](const WebViewParts& parts, const AppContext& app) {
            attach_page_channel(parts.context, parts.content_manager, parts.view,
                                {app.page_origin, app.ipc_scheme, app.ipc_origin}, *page_channel);
        });

    const auto icon_png = embedded_icon_png(256);
    auto clock = create_system_clock();
    auto files = create_posix_file_system();
    auto speech = create_espeak_speech_engine();
    auto player = create_gstreamer_audio_player();
    auto notifier = create_libnotify_notifier(
        config::product_name, application_icon(config::identifier, icon_png), config::identifier);
    ReminderVoice voice(local_data_dir(config::identifier), *files, *speech, *player);

    auto browser = make_browser_launcher();
    auto https = make_https_client();
    WindowControlRelay window;
    GoogleSignIn sign_in(google_sign_in_build_settings(),
                         GoogleSignInServices{*random, *browser, *https, *clock, window});

    HostCommands commands(ReminderServices{*clock, voice, *notifier}, sign_in);
    dispatcher.emplace(commands, desktop->task_runner(), desktop->main_loop(), invoke_key.value());
    page_channel.emplace(*dispatcher);

    AppParts parts;
    parts.injected_script_hashes =
        page_script_hash_sources(page_scripts({invoke_key.value().text(), ipc_origin}));
    parts.register_state = [&](std::shared_ptr<Scheduler> scheduler, WindowControl& shell) {
        commands.manage(std::move(scheduler));
        window.connect(shell);
    };
    parts.start_reminder_thread = [&](std::shared_ptr<Scheduler> scheduler) {
        return start_scheduler_thread(std::move(scheduler), *clock, dispatcher->events());
    };

    const int exit_code = app_main(*desktop, *instance, std::move(parts));
    // Nothing is saved on the way out, and the reminder thread never ends:
    // leave without tearing down what it still refers to.
    std::fflush(nullptr);
    std::_Exit(exit_code);
}

// Kinetta's start-up, top to bottom: claim the single instance, then the
// toolkit, then the services, then the window; then the event loop until the
// tray's quit. The Linux desktop and its services are wired to the core here.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "context/app_config.generated.h"
#include "context/app_context.h"
#include "context/embedded_page_files.h"
#include "google_auth/google_sign_in.h"
#include "google_sign_in_build_values.h"
#include "main/app_shell.h"
#include "main/command_texts.h"
#include "main/dispatcher.h"
#include "main/dispatcher_page_channel.h"
#include "main/handover_message.h"
#include "main/host_commands.h"
#include "main/scheduler.h"
#include "main/scheduler_thread.h"
#include "platform/browser_launcher.h"
#include "platform/data_dirs.h"
#include "platform/https_client.h"
#include "platform/linux/application_icon.h"
#include "platform/linux/espeak_speech_engine.h"
#include "platform/linux/gstreamer_audio_player.h"
#include "platform/linux/gtk_desktop.h"
#include "platform/linux/instance_names.h"
#include "platform/linux/libnotify_notifier.h"
#include "platform/linux/page_channel_gtk.h"
#include "platform/linux/page_script_injection_gtk.h"
#include "platform/linux/posix_file_system.h"
#include "platform/linux/program_identity.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/unix_single_instance.h"
#include "platform/random_source.h"
#include "platform/thread_with_stack.h"

namespace kinetta {
namespace {

constexpr std::size_t context_thread_stack_bytes = 8 * 1024 * 1024;
constexpr int stop_exit_code = 1;

std::string current_folder() {
    std::string folder;
    if (char* cwd = ::getcwd(nullptr, 0)) {
        folder = cwd;
        std::free(cwd);
    }
    return folder;
}

// Test builds keep runs side by side apart by their homes; a user's launches
// all meet, whatever their environment.
std::string single_instance_scope() {
#ifdef KINETTA_AUTOMATION
    if (const char* home = std::getenv("HOME")) return home;
#endif
    return {};
}

// Says why start-up stops; answers the exit code.
int stopped(const std::string& why) {
    std::cerr << why << std::endl;
    return stop_exit_code;
}

// Once the toolkit is up, nothing is saved on the way out and the reminder
// thread never ends: leave without tearing down what it still refers to.
[[noreturn]] void leave(int exit_code) {
    std::fflush(nullptr);
    std::_Exit(exit_code);
}

}  // namespace
}  // namespace kinetta

int main(int argc, char** argv) {
    using namespace kinetta;

    // The single instance, before the toolkit, the notifications or the data
    // folder: a second launch only hands over, and needs no display or file
    // to do it.
    auto instance = make_unix_single_instance(
        InstanceNames(config::identifier, ::getuid(), single_instance_scope()));
    const std::vector<std::string> arguments(argv, argv + argc);
    const InstanceRole role = instance->claim(encode_handover({current_folder(), arguments}));
    if (role == InstanceRole::handed_over || role == InstanceRole::unanswered ||
        role == InstanceRole::declined) {
        return 0;
    }
    if (auto passed_over = runtime_dir_passed_over()) {
        std::cerr << *passed_over << ": Kinetta keeps its runtime files in its data folder"
                  << std::endl;
    }
    set_program_identity(config::identifier, config::product_name);

    auto random = make_random_source();
    auto invoke_key = InvokeKey::generate(*random);
    if (!invoke_key) return stopped("Unable to run Kinetta: " + invoke_key.error());

    // The toolkit. The window's web view gets the page channel once it
    // exists, by which time the services below are up.
    std::optional<DispatcherPageChannel> page_channel;
    auto desktop =
        make_gtk_desktop(argc, argv, [&](const WebViewParts& parts, const AppContext& app) {
            attach_page_channel(parts.context, parts.content_manager, parts.view,
                                {app.page_origin, app.ipc_scheme, app.ipc_origin}, *page_channel);
        });
    AppShell shell(*desktop);

    // The services. The scheduler first, so no command and no thread can run
    // without it.
    auto scheduler = std::make_shared<Scheduler>();
    const auto icon_png = embedded_icon_png(256);
    auto clock = create_system_clock();
    auto files = create_posix_file_system();
    auto speech = create_espeak_speech_engine();
    auto player = create_gstreamer_audio_player();
    auto notifier = create_libnotify_notifier(
        config::product_name, application_icon(config::identifier, icon_png), config::identifier);
    // One folder, made once, for the voice cache and the web view's data.
    const auto data_dir = local_data_dir(config::identifier);
    ReminderVoice voice(data_dir, *files, *speech, *player);

    auto browser = make_browser_launcher();
    auto https = make_https_client();
    GoogleSignIn sign_in(google_sign_in_build_settings(),
                         GoogleSignInServices{*random, *browser, *https, *clock, shell});

    HostCommands commands(ReminderServices{*clock, voice, *notifier}, sign_in);
    commands.manage(scheduler);
    Dispatcher dispatcher(commands, desktop->task_runner(), desktop->main_loop(),
                          invoke_key.value());
    page_channel.emplace(dispatcher);

    // The window. Its context, with the policy that admits the scripts the
    // channel injects, is built on a thread with a stack large enough for it.
    const std::string ipc_origin = std::string(config::ipc_scheme) + "://" + config::ipc_host;
    const auto script_hashes = page_script_hash_sources(page_channel->page_scripts(ipc_origin));
    std::optional<AppContext> context;
    const Status context_thread = run_on_thread_with_stack(
        context_thread_stack_bytes, [&] { context = build_app_context(script_hashes); });
    if (!context_thread) {
        leave(stopped("unable to create thread with 8MiB stack: " + context_thread.error()));
    }

    instance->on_message([&shell](const std::string& data) {
        const Handover handover = decode_handover(data);
        shell.handle_second_instance(handover.arguments, handover.current_folder);
    });

    if (!data_dir) leave(stopped("Unable to run Kinetta: " + data_dir.error()));
    auto window = desktop->create_main_window(*context, data_dir.value(),
                                              {[&shell] { shell.hide_on_close(); }});
    if (!window) leave(stopped("Unable to run Kinetta: " + window.error()));
    shell.attach_window(window.value().get());

    // The tray, then the reminder thread with the scheduler's second reference.
    auto tray = desktop->create_tray(
        context->identifier, shell.tray_settings(context->product_name, context->default_icon_png));
    if (!tray) leave(stopped("Failed to setup app: " + tray.error()));
    const Status reminders = start_scheduler_thread(scheduler, *clock, dispatcher.events());
    if (!reminders) leave(stopped(thread_spawn_failed_text(reminders.error())));

    const int exit_code = desktop->run();
    shell.attach_window(nullptr);
    leave(exit_code);
}

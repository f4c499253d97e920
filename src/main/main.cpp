// Kinetta's entry point: the Linux desktop and its services wired to the host core.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "context/app_config.generated.h"
#include "context/embedded_page_files.h"
#include "google_auth/google_sign_in.h"
#include "google_sign_in_build_values.h"
#include "main/app_main.h"
#include "main/dispatcher.h"
#include "main/handover_message.h"
#include "main/host_commands.h"
#include "main/scheduler_thread.h"
#include "platform/browser_launcher.h"
#include "platform/data_dirs.h"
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
    auto desktop = make_gtk_desktop(argc, argv, [&](const WebViewParts& parts, const AppContext& app) {
        attach_page_channel(parts.context, parts.content_manager, parts.view,
                            {app.page_origin, app.ipc_scheme, app.ipc_origin}, *dispatcher);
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

    AppParts parts;
    parts.injected_script_hashes =
        page_script_hash_sources({invoke_key.value().text(), ipc_origin});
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

#include "platform/linux/gtk_desktop.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <string_view>

#include "platform/linux/status_notifier_tray.h"
#include "platform/linux/glib_main_loop.h"
#include "platform/linux/gtk_main_window.h"
#include "platform/linux/session_bus_flush.h"
#include "platform/linux/thread_pool_task_runner.h"
#include "platform/linux/webkit_environment.h"

namespace kinetta {
namespace {

class GtkDesktop final : public Desktop {
public:
    GtkDesktop(WebViewAttach attach, WebViewMode mode) : attach_(std::move(attach)), mode_(mode) {}

    MainLoop& main_loop() override { return main_loop_; }
    TaskRunner& task_runner() override { return task_runner_; }

    Result<std::unique_ptr<MainWindow>> create_main_window(const AppContext& context,
                                                           const std::filesystem::path& data_dir,
                                                           MainWindowEvents events) override {
        return make_gtk_main_window(context, data_dir, std::move(events), attach_, mode_);
    }

    Result<std::unique_ptr<Tray>> create_tray(const std::string& identifier,
                                              TraySettings settings) override {
        return make_status_notifier_tray(identifier, std::move(settings));
    }

    int run() override {
        // A polite stop from the session (logout, kill) quits like the tray item.
        for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
            g_unix_signal_add(signal_number, on_stop_signal, this);
        }
        gtk_main();
        // The process leaves without tearing down, so answers still queued on
        // the session bus (the tray menu's reply to the click on quit) are sent
        // first.
        flush_session_bus(std::chrono::seconds(1));
        return exit_code_;
    }

    void quit(int exit_code) override {
        exit_code_ = exit_code;
        gtk_main_quit();
    }

private:
    static gboolean on_stop_signal(gpointer user_data) {
        static_cast<GtkDesktop*>(user_data)->quit(0);
        return G_SOURCE_REMOVE;
    }

    GlibMainLoop main_loop_;
    ThreadPoolTaskRunner task_runner_;
    WebViewAttach attach_;
    WebViewMode mode_;
    int exit_code_ = 0;
};

// Set by whoever starts the WebDriver session (the benchmark) for a run that
// renders as a plain launch does; screenshots then do not work.
constexpr char kAutomationPlainRendering[] = "KINETTA_AUTOMATION_PLAIN_RENDERING";

// Only test builds can be driven by WebDriver; other builds ignore the flag.
// WebDriver runs keep GPU compositing, which their screenshots need.
WebViewMode web_view_mode(int argc, char** argv) {
#ifdef KINETTA_AUTOMATION
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--automation") {
            return {.automation = true,
                    .gpu_compositing = g_getenv(kAutomationPlainRendering) == nullptr};
        }
    }
#endif
    return {};
}

}  // namespace

std::unique_ptr<Desktop> make_gtk_desktop(int& argc, char**& argv, WebViewAttach attach) {
    const WebViewMode mode = web_view_mode(argc, argv);
    // Set while no other thread can read the environment yet.
    turn_off_memory_pressure_monitor();
    gtk_init(&argc, &argv);
    // GTK derives the class from the program name but capitalises it; desktops
    // match it to the entry as it is.
    if (const char* program_name = g_get_prgname()) gdk_set_program_class(program_name);
    return std::make_unique<GtkDesktop>(std::move(attach), mode);
}

}  // namespace kinetta

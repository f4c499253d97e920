#include "platform/linux/gtk_desktop.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <string_view>

#include "platform/linux/appindicator_tray.h"
#include "platform/linux/glib_main_loop.h"
#include "platform/linux/gtk_main_window.h"
#include "platform/linux/thread_task_runner.h"

namespace kinetta {
namespace {

class GtkDesktop final : public Desktop {
public:
    GtkDesktop(WebViewAttach attach, bool automation)
        : attach_(std::move(attach)), automation_(automation) {}

    MainLoop& main_loop() override { return main_loop_; }
    TaskRunner& task_runner() override { return task_runner_; }

    Result<std::unique_ptr<MainWindow>> create_main_window(const AppContext& context,
                                                           const std::filesystem::path& data_dir,
                                                           MainWindowEvents events) override {
        return make_gtk_main_window(context, data_dir, std::move(events), attach_, automation_);
    }

    Result<std::unique_ptr<Tray>> create_tray(const std::string& identifier,
                                              TraySettings settings) override {
        return make_appindicator_tray(identifier, std::move(settings));
    }

    int run() override {
        // A polite stop from the session (logout, kill) quits like the tray item.
        for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
            g_unix_signal_add(signal_number, on_stop_signal, this);
        }
        gtk_main();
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
    ThreadTaskRunner task_runner_;
    WebViewAttach attach_;
    bool automation_;
    int exit_code_ = 0;
};

}  // namespace

// Only test builds can be driven by WebDriver; other builds ignore the flag.
bool automation_requested(int argc, char** argv) {
#ifdef KINETTA_AUTOMATION
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--automation") return true;
    }
#endif
    return false;
}

std::unique_ptr<Desktop> make_gtk_desktop(int& argc, char**& argv, WebViewAttach attach) {
    const bool automation = automation_requested(argc, argv);
    gtk_init(&argc, &argv);
    return std::make_unique<GtkDesktop>(std::move(attach), automation);
}

}  // namespace kinetta

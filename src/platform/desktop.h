#pragma once
// The desktop facilities start-up assembles: event loop, window, tray,
// threads. One implementation per platform.

#include <filesystem>
#include <memory>
#include <string>

#include "context/app_context.h"
#include "platform/main_loop.h"
#include "platform/main_window.h"
#include "platform/result.h"
#include "platform/task_runner.h"
#include "platform/tray.h"

namespace kinetta {

class Desktop {
public:
    virtual ~Desktop() = default;
    virtual MainLoop& main_loop() = 0;
    virtual TaskRunner& task_runner() = 0;
    // Creates window "main" shown and focused; its web view starts loading the page.
    virtual Result<std::unique_ptr<MainWindow>> create_main_window(
        const AppContext& context, const std::filesystem::path& data_dir,
        MainWindowEvents events) = 0;
    virtual Result<std::unique_ptr<Tray>> create_tray(const std::string& identifier,
                                                      TraySettings settings) = 0;
    // Runs the event loop until quit(); answers the exit code.
    virtual int run() = 0;
    virtual void quit(int exit_code) = 0;
};

}  // namespace kinetta

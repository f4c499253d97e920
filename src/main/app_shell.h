#pragma once
// The program's shell around window "main": the tray menu and icon, the close
// request that only hides, a second launch, and the one routine that brings
// the window back.

#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/window_control.h"

namespace kinetta {

inline constexpr const char* tray_item_show = "show";
inline constexpr const char* tray_item_quit = "quit";

class AppShell final : public WindowControl {
  public:
    explicit AppShell(Desktop& desktop) : desktop_(desktop) {}

    // The window exists from start-up to exit; until then the shell does nothing.
    void attach_window(MainWindow* window) { window_ = window; }

    // Show, restore, focus; each step's failure ignored. Safe from any thread.
    void show_main_window() override;

    void handle_tray_menu(const std::string& item_id);
    void handle_tray_click();
    void hide_on_close();
    void handle_second_instance(const std::vector<std::string>& arguments,
                                const std::string& current_folder);

    TraySettings tray_settings(const std::string& product_name,
                               const std::optional<std::string>& icon_png);

  private:
    Desktop& desktop_;
    MainWindow* window_ = nullptr;
};

}  // namespace kinetta

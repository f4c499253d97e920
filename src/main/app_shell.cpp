/*
 * Routes tray clicks, tray menu choices and second launches to one routine, which posts show,
 * restore and focus to the main loop; a close request becomes a hide.
 */
#include "main/app_shell.h"

namespace kinetta {

void AppShell::show_main_window() {
    // window_ is checked when the posted task runs, not when it is posted, so a window detached in
    // between makes the task a no-op.
    desktop_.main_loop().post([this] {
        if (!window_) return;
        window_->show();
        window_->restore();
        window_->focus();
    });
}

void AppShell::handle_tray_menu(const std::string& item_id) {
    if (item_id == tray_item_show) {
        show_main_window();
    } else if (item_id == tray_item_quit) {
        // Any other menu id is ignored.
        desktop_.quit(0);
    }
}

void AppShell::handle_tray_click() { show_main_window(); }

void AppShell::hide_on_close() {
    if (window_) window_->hide();
}

void AppShell::handle_second_instance(const std::vector<std::string>&, const std::string&) {
    // A second launch only brings the window back; its arguments mean nothing.
    show_main_window();
}

TraySettings AppShell::tray_settings(const std::string& product_name,
                                     const std::optional<std::string>& icon_png) {
    TraySettings settings;
    settings.tooltip = product_name + " \u2014 movement reminders";
    // "Open" first: a middle click on the icon chooses it directly.
    settings.menu = {{tray_item_show, "Open " + product_name},
                     {tray_item_quit, "Quit and stop reminders"}};
    settings.icon_png = icon_png;
    // Both callbacks capture this, so the shell must outlive the tray that holds them.
    settings.on_menu = [this](const std::string& id) { handle_tray_menu(id); };
    settings.on_activate = [this] { handle_tray_click(); };
    return settings;
}

}  // namespace kinetta

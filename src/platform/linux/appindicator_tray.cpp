/*
 * Builds a tray icon through Ayatana AppIndicator, with a GTK menu made from TraySettings. Each
 * menu item's activate signal carries a MenuItemTarget that holds the item's id and a pointer to
 * settings_. on_item_activated passes that id to settings_.on_menu. targets_ owns the targets, and
 * they point into settings_, so both must last as long as the tray's menu can fire.
 */
#include "platform/linux/appindicator_tray.h"

#include <libayatana-appindicator/app-indicator.h>

#include "platform/linux/application_icon.h"

namespace kinetta {
namespace {

struct MenuItemTarget {
    std::string id;
    const TraySettings* settings;
};

class AppIndicatorTray final : public Tray {
public:
    AppIndicatorTray(const std::string& identifier, TraySettings settings)
        : settings_(std::move(settings)) {
        // An empty icon name is allowed; the full icon with the tooltip as its description is then
        // not set.
        const std::string icon = application_icon(identifier, settings_.icon_png);
        // The indicator fetches the session bus and watches for the tray host at
        // once; when the host's answer comes first it never registers and the
        // icon stays away. With the bus already open its own fetch ends first.
        session_bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        indicator_ = app_indicator_new(identifier.c_str(), icon.c_str(),
                                       APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
        app_indicator_set_title(indicator_, settings_.tooltip.c_str());
        if (!icon.empty()) {
            app_indicator_set_icon_full(indicator_, icon.c_str(), settings_.tooltip.c_str());
        }

        menu_ = gtk_menu_new();
        for (const auto& item : settings_.menu) {
            GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
            gtk_widget_set_name(widget, item.id.c_str());
            // Each target sits behind a unique_ptr, so its address stays fixed as the vector grows
            // and the signal's user data stays valid.
            targets_.push_back(std::make_unique<MenuItemTarget>(MenuItemTarget{item.id, &settings_}));
            g_signal_connect(widget, "activate", G_CALLBACK(on_item_activated),
                             targets_.back().get());
            gtk_menu_shell_append(GTK_MENU_SHELL(menu_), widget);
            if (!first_item_) first_item_ = widget;
        }
        gtk_widget_show_all(menu_);
        app_indicator_set_menu(indicator_, GTK_MENU(menu_));
        // The icon's secondary activation triggers the first menu entry; with an empty menu none
        // is set.
        if (first_item_) app_indicator_set_secondary_activate_target(indicator_, first_item_);
        app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    }

    ~AppIndicatorTray() override {
        g_object_unref(indicator_);
        if (session_bus_) g_object_unref(session_bus_);
    }

private:
    static void on_item_activated(GtkMenuItem*, gpointer user_data) {
        const auto* target = static_cast<const MenuItemTarget*>(user_data);
        // An empty on_menu makes clicks do nothing.
        if (target->settings->on_menu) target->settings->on_menu(target->id);
    }

    TraySettings settings_;
    GDBusConnection* session_bus_ = nullptr;
    AppIndicator* indicator_ = nullptr;
    GtkWidget* menu_ = nullptr;
    GtkWidget* first_item_ = nullptr;
    std::vector<std::unique_ptr<MenuItemTarget>> targets_;
};

}  // namespace

Result<std::unique_ptr<Tray>> make_appindicator_tray(const std::string& identifier,
                                                     TraySettings settings) {
    return std::unique_ptr<Tray>(std::make_unique<AppIndicatorTray>(identifier, std::move(settings)));
}

}  // namespace kinetta

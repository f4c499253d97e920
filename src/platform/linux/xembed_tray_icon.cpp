/*
 * Shows a GTK 3 GtkStatusIcon in the XEmbed tray and sends its clicks to the callbacks in
 * TraySettings. The constructor builds the icon and a popup menu from settings.menu. Each menu
 * item gets an ItemTarget holding its id, so activating the item calls on_menu with that id. Every
 * icon signal carries this as user data, and settings is held by reference and read again on each
 * click.
 */
#include "platform/linux/xembed_tray_icon.h"

#include <gtk/gtk.h>

#include <vector>

// GtkStatusIcon is GTK 3's only client of the XEmbed tray, deprecated with it.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace kinetta {
namespace {

// User data for one menu item's signal; kept behind a unique_ptr in targets_, so its address stays
// fixed while the vector grows.
struct ItemTarget {
    std::string id;
    const TraySettings* settings;
};

class GtkXEmbedTrayIcon final : public XEmbedTrayIcon {
  public:
    GtkXEmbedTrayIcon(const std::string& identifier, const std::string& icon,
                      const TraySettings& settings)
        : settings_(settings) {
        // An absolute icon is loaded as a file, any other non-empty one as a theme icon name, and
        // an empty one leaves the icon without an image.
        if (g_path_is_absolute(icon.c_str())) {
            status_icon_ = gtk_status_icon_new_from_file(icon.c_str());
        } else if (!icon.empty()) {
            status_icon_ = gtk_status_icon_new_from_icon_name(icon.c_str());
        } else {
            status_icon_ = gtk_status_icon_new();
        }
        gtk_status_icon_set_name(status_icon_, identifier.c_str());
        gtk_status_icon_set_title(status_icon_, settings.tooltip.c_str());
        gtk_status_icon_set_tooltip_text(status_icon_, settings.tooltip.c_str());
        g_signal_connect(status_icon_, "activate", G_CALLBACK(on_activate), this);
        g_signal_connect(status_icon_, "popup-menu", G_CALLBACK(on_popup_menu), this);
        g_signal_connect(status_icon_, "button-release-event", G_CALLBACK(on_button_release), this);

        menu_ = gtk_menu_new();
        // Sinks the floating reference, so the menu stays owned here until the destructor's unref.
        g_object_ref_sink(menu_);
        for (const auto& item : settings.menu) {
            GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
            targets_.push_back(std::make_unique<ItemTarget>(ItemTarget{item.id, &settings}));
            g_signal_connect(widget, "activate", G_CALLBACK(on_item_activated),
                             targets_.back().get());
            gtk_menu_shell_append(GTK_MENU_SHELL(menu_), widget);
        }
        // Makes the items visible, so they appear whenever the menu pops up.
        gtk_widget_show_all(menu_);
    }

    ~GtkXEmbedTrayIcon() override {
        // Disconnects first, so no later signal from the icon reaches this object once it is gone.
        g_signal_handlers_disconnect_by_data(status_icon_, this);
        g_object_unref(status_icon_);
        // Destroy, then drop the reference taken by the sink in the constructor.
        gtk_widget_destroy(menu_);
        g_object_unref(menu_);
    }

    void set_visible(bool visible) override { gtk_status_icon_set_visible(status_icon_, visible); }

  private:
    static void on_activate(GtkStatusIcon*, gpointer user_data) {
        const auto* self = static_cast<const GtkXEmbedTrayIcon*>(user_data);
        if (self->settings_.on_activate) self->settings_.on_activate();
    }

    static void on_popup_menu(GtkStatusIcon*, guint, guint, gpointer user_data) {
        auto* self = static_cast<GtkXEmbedTrayIcon*>(user_data);
        // Opens the menu at the pointer; the button and time arguments are not used.
        gtk_menu_popup_at_pointer(GTK_MENU(self->menu_), nullptr);
    }

    static gboolean on_button_release(GtkStatusIcon*, GdkEventButton* event, gpointer user_data) {
        const auto* self = static_cast<const GtkXEmbedTrayIcon*>(user_data);
        // Returning FALSE lets the icon's own handling of the other buttons go on.
        if (event->button != GDK_BUTTON_MIDDLE) return FALSE;
        // A middle click is still consumed when there is no on_menu callback or the menu is empty.
        if (self->settings_.on_menu && !self->settings_.menu.empty()) {
            self->settings_.on_menu(self->settings_.menu.front().id);
        }
        return TRUE;
    }

    static void on_item_activated(GtkMenuItem*, gpointer user_data) {
        const auto* target = static_cast<const ItemTarget*>(user_data);
        // Reads on_menu at click time through the settings pointer, so those settings must still
        // be alive.
        if (target->settings->on_menu) target->settings->on_menu(target->id);
    }

    const TraySettings& settings_;
    GtkStatusIcon* status_icon_ = nullptr;
    GtkWidget* menu_ = nullptr;
    std::vector<std::unique_ptr<ItemTarget>> targets_;
};

}  // namespace

std::unique_ptr<XEmbedTrayIcon> make_xembed_tray_icon(const std::string& identifier,
                                                      const std::string& icon,
                                                      const TraySettings& settings) {
    return std::make_unique<GtkXEmbedTrayIcon>(identifier, icon, settings);
}

}  // namespace kinetta

G_GNUC_END_IGNORE_DEPRECATIONS

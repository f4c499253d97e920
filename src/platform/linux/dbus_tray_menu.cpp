#include "platform/linux/dbus_tray_menu.h"

#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include <vector>

namespace kinetta {
namespace {

constexpr const char* menu_path = "/MenuBar";

struct ItemTarget {
    std::string id;
    const TraySettings* settings;
};

class LibDbusTrayMenu final : public DbusTrayMenu {
public:
    explicit LibDbusTrayMenu(const TraySettings& settings) : path_(menu_path) {
        // The server exports itself on the shared session connection, the one
        // the item is published on, so hosts find both under one bus name.
        server_ = dbusmenu_server_new(menu_path);
        root_ = dbusmenu_menuitem_new();
        for (const auto& item : settings.menu) {
            DbusmenuMenuitem* child = dbusmenu_menuitem_new();
            dbusmenu_menuitem_property_set(child, DBUSMENU_MENUITEM_PROP_LABEL,
                                           dbusmenu_label(item.text).c_str());
            targets_.push_back(std::make_unique<ItemTarget>(ItemTarget{item.id, &settings}));
            g_signal_connect(child, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                             G_CALLBACK(on_item_activated), targets_.back().get());
            dbusmenu_menuitem_child_append(root_, child);
            children_.push_back(child);
            g_object_unref(child);
        }
        dbusmenu_server_set_root(server_, root_);
    }

    ~LibDbusTrayMenu() override {
        // An event the server has queued may still reach an item after this.
        for (DbusmenuMenuitem* child : children_) {
            g_signal_handlers_disconnect_matched(child, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                                 reinterpret_cast<gpointer>(on_item_activated),
                                                 nullptr);
        }
        g_object_unref(server_);
        g_object_unref(root_);
    }

    const std::string& object_path() const override { return path_; }

private:
    static void on_item_activated(DbusmenuMenuitem*, guint, gpointer user_data) {
        const auto* target = static_cast<const ItemTarget*>(user_data);
        if (target->settings->on_menu) target->settings->on_menu(target->id);
    }

    std::string path_;
    DbusmenuServer* server_ = nullptr;
    DbusmenuMenuitem* root_ = nullptr;
    std::vector<DbusmenuMenuitem*> children_;  // held by root_
    std::vector<std::unique_ptr<ItemTarget>> targets_;
};

}  // namespace

std::unique_ptr<DbusTrayMenu> make_dbus_tray_menu(const TraySettings& settings) {
    return std::make_unique<LibDbusTrayMenu>(settings);
}

std::string dbusmenu_label(const std::string& text) {
    std::string label;
    for (char character : text) {
        label += character;
        if (character == '_') label += '_';
    }
    return label;
}

}  // namespace kinetta

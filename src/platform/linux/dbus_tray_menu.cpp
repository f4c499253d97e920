#include "platform/linux/dbus_tray_menu.h"

#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include <vector>

#include "platform/linux/dbus_call_answer.h"

namespace kinetta {
namespace {

constexpr const char* menu_path = "/MenuBar";

// The label as dbusmenu shows it: underscores mark access keys there, so a
// plain one is doubled.
std::string dbusmenu_label(const std::string& text) {
    std::string label;
    for (char character : text) {
        label += character;
        if (character == '_') label += '_';
    }
    return label;
}

struct ItemTarget {
    std::string id;
    const TraySettings* settings;
};

class LibDbusTrayMenu final : public DbusTrayMenu {
  public:
    LibDbusTrayMenu(GDBusConnection* bus, const TraySettings& settings)
        : path_(menu_path), bus_(G_DBUS_CONNECTION(g_object_ref(bus))) {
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
        g_cancellable_cancel(probing_);
        g_object_unref(probing_);
        if (layout_signal_) g_signal_handler_disconnect(server_, layout_signal_);
        g_object_unref(server_);
        g_object_unref(root_);
        g_object_unref(bus_);
    }

    const std::string& object_path() const override { return path_; }

    // The server fetches the bus on its own and tells of the export only by a
    // layout update, which it also sends before; so each update is checked by
    // asking the menu over the bus, as a host would.
    void when_served(std::function<void()> ready) override {
        ready_ = std::move(ready);
        layout_signal_ = g_signal_connect_swapped(server_, DBUSMENU_SERVER_SIGNAL_LAYOUT_UPDATED,
                                                  G_CALLBACK(on_layout_updated), this);
        probe();
    }

  private:
    static void on_layout_updated(LibDbusTrayMenu* self) { self->probe(); }

    void probe() {
        if (served_) return;
        if (probe_in_flight_) {
            probe_again_ = true;
            return;
        }
        probe_in_flight_ = true;
        probe_again_ = false;
        g_dbus_connection_call(bus_, g_dbus_connection_get_unique_name(bus_), menu_path,
                               "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "com.canonical.dbusmenu", "Version"),
                               G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, probing_,
                               on_probe_answer, this);
    }

    static void on_probe_answer(GObject* bus, GAsyncResult* result, gpointer user_data) {
        const auto answer = finish_dbus_call(bus, result);
        if (!answer) return;
        auto [reply, error] = *answer;
        auto* self = static_cast<LibDbusTrayMenu*>(user_data);
        self->probe_in_flight_ = false;
        if (!reply) {
            g_error_free(error);
            if (self->probe_again_) self->probe();
            return;
        }
        g_variant_unref(reply);
        self->served_ = true;
        self->ready_();
    }

    static void on_item_activated(DbusmenuMenuitem*, guint, gpointer user_data) {
        const auto* target = static_cast<const ItemTarget*>(user_data);
        if (target->settings->on_menu) target->settings->on_menu(target->id);
    }

    std::string path_;
    GDBusConnection* bus_;
    GCancellable* probing_ = g_cancellable_new();
    gulong layout_signal_ = 0;
    std::function<void()> ready_;
    bool served_ = false;
    bool probe_in_flight_ = false;
    bool probe_again_ = false;
    DbusmenuServer* server_ = nullptr;
    DbusmenuMenuitem* root_ = nullptr;
    std::vector<DbusmenuMenuitem*> children_;  // held by root_
    std::vector<std::unique_ptr<ItemTarget>> targets_;
};

}  // namespace

std::unique_ptr<DbusTrayMenu> make_dbus_tray_menu(GDBusConnection* bus,
                                                  const TraySettings& settings) {
    return std::make_unique<LibDbusTrayMenu>(bus, settings);
}

}  // namespace kinetta

#include "platform/linux/status_notifier_tray.h"

#include <gio/gio.h>

#include "platform/linux/application_icon.h"
#include "platform/linux/dbus_tray_menu.h"
#include "platform/linux/status_notifier_item.h"
#include "platform/linux/xembed_tray_icon.h"

namespace kinetta {
namespace {

class StatusNotifierTray final : public Tray {
  public:
    StatusNotifierTray(const std::string& identifier, TraySettings settings,
                       std::chrono::milliseconds item_limit)
        : identifier_(identifier),
          settings_(std::move(settings)),
          icon_(application_icon(identifier, settings_.icon_png)) {
        // Connecting waits for the bus daemon's answer, off the main loop: a
        // daemon that has stopped must not hold the window. Not cancelled
        // when the tray goes, as that would fail the connection the whole
        // process shares, which others may be waiting for too.
        bus_request_ = new BusRequest{this};
        g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, bus_request_);
        item_timer_ = g_timeout_add(static_cast<guint>(item_limit.count()), on_item_late, this);
    }

    ~StatusNotifierTray() override {
        if (bus_request_) bus_request_->tray = nullptr;
        if (item_timer_) g_source_remove(item_timer_);
        item_.reset();
        menu_.reset();
        if (bus_) g_object_unref(bus_);
    }

  private:
    // Where the bus's answer goes: the tray, or nowhere once it has gone.
    struct BusRequest {
        StatusNotifierTray* tray;
    };

    static void on_bus(GObject*, GAsyncResult* result, gpointer user_data) {
        auto* request = static_cast<BusRequest*>(user_data);
        StatusNotifierTray* self = request->tray;
        delete request;
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_finish(result, &error);
        if (!self) {
            if (bus) g_object_unref(bus);
            g_clear_error(&error);
            return;
        }
        self->bus_request_ = nullptr;
        if (!bus) {
            g_warning("No session bus for the tray icon: %s", error->message);
            g_error_free(error);
            self->show_fallback(true);
            return;
        }
        self->bus_ = bus;
        // Panels read the menu as soon as the item registers, so it is served first.
        self->menu_ = make_dbus_tray_menu(bus, self->settings_);
        self->menu_->when_served([self] { self->publish_item(); });
    }

    // The item is late: the older tray stands in until a panel shows it.
    static gboolean on_item_late(gpointer user_data) {
        auto* self = static_cast<StatusNotifierTray*>(user_data);
        self->item_timer_ = 0;
        if (!self->item_shown_) self->show_fallback(true);
        return G_SOURCE_REMOVE;
    }

    void publish_item() {
        auto item = publish_status_notifier_item(bus_, {identifier_, icon_, menu_->object_path()},
                                                 settings_, [this](bool shown) {
                                                     item_shown_ = shown;
                                                     show_fallback(!shown);
                                                 });
        if (!item) {
            g_warning("The tray icon is not on the session bus: %s", item.error().c_str());
            show_fallback(true);
            return;
        }
        item_ = std::move(item).value();
    }

    void show_fallback(bool visible) {
        if (!fallback_ && !visible) return;
        if (!fallback_) {
            fallback_ = make_xembed_tray_icon(identifier_, icon_, settings_);
            return;
        }
        fallback_->set_visible(visible);
    }

    std::string identifier_;
    TraySettings settings_;
    std::string icon_;
    BusRequest* bus_request_ = nullptr;  // owned by the request until it is answered
    guint item_timer_ = 0;
    bool item_shown_ = false;
    GDBusConnection* bus_ = nullptr;
    std::unique_ptr<XEmbedTrayIcon> fallback_;
    std::unique_ptr<DbusTrayMenu> menu_;
    std::unique_ptr<StatusNotifierItem> item_;
};

}  // namespace

Result<std::unique_ptr<Tray>> make_status_notifier_tray(const std::string& identifier,
                                                        TraySettings settings,
                                                        std::chrono::milliseconds item_limit) {
    return std::unique_ptr<Tray>(
        std::make_unique<StatusNotifierTray>(identifier, std::move(settings), item_limit));
}

}  // namespace kinetta

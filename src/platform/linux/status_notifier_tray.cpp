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
    StatusNotifierTray(const std::string& identifier, TraySettings settings)
        : identifier_(identifier),
          settings_(std::move(settings)),
          icon_(application_icon(identifier, settings_.icon_png)) {
        GError* error = nullptr;
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!bus_) {
            g_warning("No session bus for the tray icon: %s", error->message);
            g_error_free(error);
            show_fallback(true);
            return;
        }
        // Panels read the menu as soon as the item registers, so it is served first.
        menu_ = make_dbus_tray_menu(bus_, settings_);
        menu_->when_served([this] { publish_item(); });
    }

    ~StatusNotifierTray() override {
        item_.reset();
        menu_.reset();
        if (bus_) g_object_unref(bus_);
    }

  private:
    void publish_item() {
        auto item =
            publish_status_notifier_item(bus_, {identifier_, icon_, menu_->object_path()},
                                         settings_, [this](bool shown) { show_fallback(!shown); });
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
    GDBusConnection* bus_ = nullptr;
    std::unique_ptr<XEmbedTrayIcon> fallback_;
    std::unique_ptr<DbusTrayMenu> menu_;
    std::unique_ptr<StatusNotifierItem> item_;
};

}  // namespace

Result<std::unique_ptr<Tray>> make_status_notifier_tray(const std::string& identifier,
                                                        TraySettings settings) {
    return std::unique_ptr<Tray>(
        std::make_unique<StatusNotifierTray>(identifier, std::move(settings)));
}

}  // namespace kinetta

#include "platform/linux/libnotify_notifier.h"

#include <gio/gio.h>
#include <libnotify/notify.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/bounded_worker.h"

namespace kinetta {
namespace {

constexpr const char* default_sound_name = "Default";
// The freedesktop sound theme's name for an incoming message.
constexpr const char* default_sound_theme_name = "message-new-instant";

// D-Bus texts cannot carry U+0000, and the library reads C strings: a NUL
// would cut the text there. It shows as a replacement character instead.
std::string without_nul(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\0') {
            out += "\xEF\xBF\xBD";
        } else {
            out += c;
        }
    }
    return out;
}

// The library sets up its connection to the service lazily, without a lock.
std::mutex& library_mutex() {
    static std::mutex mutex;
    return mutex;
}

constexpr const char* service_name = "org.freedesktop.Notifications";
constexpr const char* service_path = "/org/freedesktop/Notifications";
constexpr const char* service_interface = "org.freedesktop.Notifications";

// The session bus, or null when it cannot be reached.
GDBusConnection* session_bus() { return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr); }

// A notification the service has taken, kept so that it can be withdrawn.
// Used on the notification thread only.
class TakenNotification {
  public:
    void keep(guint32 id) { id_ = id; }

    void withdraw() {
        if (!id_) return;
        GDBusConnection* bus = session_bus();
        if (!bus) return;
        GVariant* reply = g_dbus_connection_call_sync(
            bus, service_name, service_path, service_interface, "CloseNotification",
            g_variant_new("(u)", *id_), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (reply) g_variant_unref(reply);
        g_object_unref(bus);
    }

  private:
    std::optional<guint32> id_;
};

GVariant* notify_arguments(const std::string& icon, const std::string& desktop_entry,
                           const Notification& notification) {
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(desktop_entry.c_str()));
    if (notification.sound == default_sound_name) {
        g_variant_builder_add(&hints, "{sv}", "sound-name",
                              g_variant_new_string(default_sound_theme_name));
    } else {
        g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));
    }
    g_variant_builder_add(&hints, "{sv}", "sender-pid",
                          g_variant_new_int64(static_cast<gint64>(::getpid())));
    // Some servers read the body as markup; the reminder's text is plain.
    const std::string title = without_nul(notification.title);
    gchar* body = g_markup_escape_text(without_nul(notification.body).c_str(), -1);
    const char* app_name = notify_get_app_name();
    GVariant* arguments =
        g_variant_new("(susss@asa{sv}i)", app_name ? app_name : "", 0u, icon.c_str(), title.c_str(),
                      body, g_variant_new_strv(nullptr, 0), &hints, NOTIFY_EXPIRES_DEFAULT);
    g_free(body);
    return arguments;
}

// Runs on the notification thread: the calls wait for the service's answer.
Status hand_to_service(const std::string& icon, const std::string& desktop_entry,
                       const Notification& notification, const std::function<bool()>& caller_waits,
                       TakenNotification& taken) {
    {
        // A service that does not answer a question is not sent the
        // notification, and once the caller has gone, not at all.
        std::lock_guard<std::mutex> lock(library_mutex());
        if (!notify_get_server_info(nullptr, nullptr, nullptr, nullptr)) {
            return make_error(std::string(kNotificationsUnavailableText));
        }
    }
    if (!caller_waits()) return make_error(std::string(kNotificationServiceSilentText));
    GDBusConnection* bus = session_bus();
    if (!bus) return make_error(std::string(kNotificationsUnavailableText));
    // No time limit: however late the service takes it, its id comes back,
    // so that one its caller has given up on can still be withdrawn.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, service_name, service_path, service_interface, "Notify",
        notify_arguments(icon, desktop_entry, notification), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, G_MAXINT, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply) return make_error(std::string(kNotificationsUnavailableText));
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    taken.keep(id);
    return ok_status();
}

class LibnotifyNotifier final : public Notifier {
  public:
    LibnotifyNotifier(std::string app_name, std::string icon, std::string desktop_entry,
                      std::chrono::milliseconds handover_limit)
        : ready_(notify_is_initted() || notify_init(app_name.c_str())),
          icon_(std::move(icon)),
          desktop_entry_(std::move(desktop_entry)),
          handover_limit_(handover_limit) {}

    Status show(const Notification& notification) override {
        if (!ready_) return make_error(std::string(kNotificationsUnavailableText));
        auto taken = std::make_shared<TakenNotification>();
        BoundedWorker::Job hand_over = [icon = icon_, desktop_entry = desktop_entry_, notification,
                                        taken](const std::function<bool()>& caller_waits) {
            return hand_to_service(icon, desktop_entry, notification, caller_waits, *taken);
        };
        // Told that it failed, the caller must not see it after all. Only the
        // worker's thread holds the notification, and releases it.
        auto withdraw = [taken = std::move(taken)] { taken->withdraw(); };
        auto answer = worker_.run(std::move(hand_over), handover_limit_, std::move(withdraw));
        if (!answer) return make_error(std::string(kNotificationServiceSilentText));
        return std::move(*answer);
    }

  private:
    bool ready_;
    std::string icon_;
    std::string desktop_entry_;
    std::chrono::milliseconds handover_limit_;
    BoundedWorker worker_{"notification"};
};

}  // namespace

std::unique_ptr<Notifier> create_libnotify_notifier(std::string app_name, std::string icon,
                                                    std::string desktop_entry,
                                                    std::chrono::milliseconds handover_limit) {
    return std::make_unique<LibnotifyNotifier>(std::move(app_name), std::move(icon),
                                               std::move(desktop_entry), handover_limit);
}

}  // namespace kinetta

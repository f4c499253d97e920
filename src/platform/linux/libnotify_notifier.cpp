#include "platform/linux/libnotify_notifier.h"

#include <libnotify/notify.h>

#include <mutex>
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

// Runs on the notification thread: the library's calls wait for the
// service's answer.
Status hand_to_service(const std::string& icon, const std::string& desktop_entry,
                       const Notification& notification) {
    // The library sets up its connection to the service lazily, without a lock.
    static std::mutex library_mutex;
    std::lock_guard<std::mutex> lock(library_mutex);
    // Some servers read the body as markup; the reminder's text is plain.
    const std::string title = without_nul(notification.title);
    gchar* body = g_markup_escape_text(without_nul(notification.body).c_str(), -1);
    NotifyNotification* shown = notify_notification_new(title.c_str(), body, icon.c_str());
    g_free(body);
    notify_notification_set_hint_string(shown, "desktop-entry", desktop_entry.c_str());
    if (notification.sound == default_sound_name) {
        notify_notification_set_hint_string(shown, "sound-name", default_sound_theme_name);
    } else {
        notify_notification_set_hint(shown, "suppress-sound", g_variant_new_boolean(TRUE));
    }
    GError* error = nullptr;
    const bool taken = notify_notification_show(shown, &error);
    g_clear_error(&error);
    g_object_unref(shown);
    if (!taken) return make_error(std::string(kNotificationsUnavailableText));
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
        auto answer = worker_.run(
            [icon = icon_, desktop_entry = desktop_entry_, notification] {
                return hand_to_service(icon, desktop_entry, notification);
            },
            handover_limit_);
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

#include "platform/linux/libnotify_notifier.h"

#include <libnotify/notify.h>

#include <functional>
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

// The library sets up its connection to the service lazily, and keeps a list
// of its notifications, without a lock.
std::mutex& library_mutex() {
    static std::mutex mutex;
    return mutex;
}

// A notification the service has taken, kept so that it can be withdrawn.
// Made, closed and released on the notification thread only.
class TakenNotification {
  public:
    ~TakenNotification() {
        if (!shown_) return;
        std::lock_guard<std::mutex> lock(library_mutex());
        g_object_unref(shown_);
    }

    void keep(NotifyNotification* shown) { shown_ = NOTIFY_NOTIFICATION(g_object_ref(shown)); }

    void withdraw() {
        if (!shown_) return;
        std::lock_guard<std::mutex> lock(library_mutex());
        notify_notification_close(shown_, nullptr);
    }

  private:
    NotifyNotification* shown_ = nullptr;
};

// Runs on the notification thread: the library's calls wait for the
// service's answer.
Status hand_to_service(const std::string& icon, const std::string& desktop_entry,
                       const Notification& notification, const std::function<bool()>& caller_waits,
                       TakenNotification& taken) {
    std::lock_guard<std::mutex> lock(library_mutex());
    // The library stops waiting for an answer after 25 s and loses the id a
    // later one brings, so a notification its caller has given up on could
    // no longer be withdrawn. A service that does not answer a question is
    // not sent the notification, and once the caller has gone, not at all.
    if (!notify_get_server_info(nullptr, nullptr, nullptr, nullptr)) {
        return make_error(std::string(kNotificationsUnavailableText));
    }
    if (!caller_waits()) return make_error(std::string(kNotificationServiceSilentText));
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
    const bool taken_by_service = notify_notification_show(shown, &error);
    g_clear_error(&error);
    if (taken_by_service) taken.keep(shown);
    g_object_unref(shown);
    if (!taken_by_service) return make_error(std::string(kNotificationsUnavailableText));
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

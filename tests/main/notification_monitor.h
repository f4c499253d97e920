/*
 * Opens a private connection to the session bus, asks the bus daemon to make it a monitor for
 * Notify calls to the notification interface, and turns each copied call into a
 * ReceivedNotification. A GDBus filter on that connection, which GDBus runs on its worker thread,
 * records every Notify summary and fulfils the promise handed out by the latest next(), so the
 * test thread and the filter share state only under mutex_. Call next() before triggering a
 * notification; a call arriving with no fresh promise waiting is kept only in summaries().
 * monitoring() says whether BecomeMonitor was accepted, and nothing is captured if it was not.
 */
#pragma once
// Watches the session bus for Notify calls to whichever notification service
// runs there, and hands each to the test. Run under
// tests/main/with_notification_daemon.sh: a private bus with a real daemon.

#include <gio/gio.h>

#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kinetta::testing {

// The Notify arguments as they arrived; hints are kept as g_variant_print text without type
// annotations, so a string reads as 'message-new-instant' with quotes and a boolean as true.
struct ReceivedNotification {
    std::string app_name;
    std::string icon;
    std::string summary;
    std::string body;
    std::map<std::string, std::string> hints;  // printed values
};

class NotificationMonitor {
  public:
    // A connection of its own, not the shared session connection, because a connection that has
    // become a monitor may no longer send ordinary calls. Any failed step leaves connection_ null
    // or monitoring_ false.
    NotificationMonitor() {
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!address) return;
        // MESSAGE_BUS_CONNECTION makes GDBus register with the bus daemon before returning, which
        // BecomeMonitor needs.
        connection_ = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        g_free(address);
        if (!connection_) return;
        // The filter goes in before BecomeMonitor so that no copied call can arrive before it is
        // in place.
        g_dbus_connection_add_filter(connection_, on_message, this, nullptr);
        const gchar* rules[] = {
            "type='method_call',interface='org.freedesktop.Notifications',member='Notify'",
            nullptr};
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus.Monitoring", "BecomeMonitor", g_variant_new("(^asu)", rules, 0u),
            nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        monitoring_ = reply != nullptr;
        if (reply) g_variant_unref(reply);
    }

    ~NotificationMonitor() {
        if (!connection_) return;
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }

    NotificationMonitor(const NotificationMonitor&) = delete;
    NotificationMonitor& operator=(const NotificationMonitor&) = delete;

    bool monitoring() const { return monitoring_; }

    // The titles of every notification sent so far, in order.
    std::vector<std::string> summaries() {
        std::lock_guard<std::mutex> lock(mutex_);
        return summaries_;
    }

    // Assigning a new promise abandons the previous one, so a future from an earlier next() still
    // unfulfilled ends with a broken_promise error instead of waiting forever.
    std::future<ReceivedNotification> next() {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_ = std::promise<ReceivedNotification>();
        return waiting_.get_future();
    }

  private:
    // Copies of calls to others are read here and dropped, so GDBus never answers
    // them; the reply to BecomeMonitor passes.
    static GDBusMessage* on_message(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                    gpointer data) {
        // Outgoing messages and replies, the BecomeMonitor reply among them, go on to GDBus
        // untouched.
        if (!incoming ||
            g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
            return message;
        }
        const gchar* member = g_dbus_message_get_member(message);
        GVariant* body = g_dbus_message_get_body(message);
        if (member && std::string(member) == "Notify" && body &&
            g_variant_is_of_type(body, G_VARIANT_TYPE("(susssasa{sv}i)"))) {
            static_cast<NotificationMonitor*>(data)->record(body);
        }
        // A filter that returns null must drop its reference to the message, and GDBus then
        // handles it no further.
        g_object_unref(message);
        return nullptr;
    }

    void record(GVariant* parameters) {
        const gchar *app_name, *icon, *summary, *body;
        guint32 replaces;
        GVariantIter* actions;
        GVariantIter* hints;
        gint32 timeout;
        // The &s formats borrow strings from parameters; they are copied into std::string on the
        // next line, while parameters is still alive.
        g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app_name, &replaces, &icon, &summary,
                      &body, &actions, &hints, &timeout);
        ReceivedNotification received{app_name, icon, summary, body, {}};
        const gchar* key;
        GVariant* value;
        // g_variant_iter_loop frees key and value on each turn, so only the printed copy needs
        // freeing here.
        while (g_variant_iter_loop(hints, "{&sv}", &key, &value)) {
            gchar* printed = g_variant_print(value, FALSE);
            received.hints[key] = printed;
            g_free(printed);
        }
        g_variant_iter_free(actions);
        g_variant_iter_free(hints);
        std::lock_guard<std::mutex> lock(mutex_);
        summaries_.push_back(received.summary);
        try {
            waiting_.set_value(std::move(received));
        } catch (const std::future_error&) {
            // A notification nobody asked for: only the one awaited is kept.
        }
    }

    GDBusConnection* connection_ = nullptr;
    bool monitoring_ = false;
    std::mutex mutex_;
    std::promise<ReceivedNotification> waiting_;
    std::vector<std::string> summaries_;
};

}  // namespace kinetta::testing

/*
 * Runs a D-Bus notification server on a thread of its own for tests. The constructor starts serve
 * on that thread and blocks until serve reports whether it registered the object and became
 * primary owner of the name, which owned() then returns. serve pushes a new GMainContext as thread
 * default before connecting, so method calls are dispatched inside its loop. A test calls next()
 * before triggering a notification; record, running on the service thread, then fulfils that
 * future. The destructor quits the loop from inside its own context and joins the thread.
 */
#pragma once
// A freedesktop notification service of the test's own: owns
// org.freedesktop.Notifications on the session bus, on its own connection and
// thread, and hands each Notify call to the test. Run under dbus-run-session.

#include <gio/gio.h>

#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace kinetta::testing {

// hints holds each value as g_variant_print renders it without type annotations, so a string hint
// keeps its quotes.
struct ReceivedNotification {
    std::string app_name;
    std::string icon;
    std::string summary;
    std::string body;
    std::map<std::string, std::string> hints;  // printed values
};

// Describes the four methods on_method_call handles; register_service uses only the first
// interface of this node.
inline constexpr const char* introspection = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>)";

class FakeNotificationService {
  public:
    // The lambda captures started by reference. The constructor does not return until serve has
    // called set_value on either path, so the reference outlives its use.
    FakeNotificationService() {
        std::promise<bool> started;
        auto ready = started.get_future();
        thread_ = std::thread([this, &started] { serve(started); });
        owned_ = ready.get();
    }

    // loop_ stays null when serve failed, and that thread has then already returned. Otherwise the
    // quit is queued on context_ so it runs on the service thread.
    ~FakeNotificationService() {
        if (loop_) {
            g_main_context_invoke(
                context_,
                [](gpointer loop) -> gboolean {
                    g_main_loop_quit(static_cast<GMainLoop*>(loop));
                    return G_SOURCE_REMOVE;
                },
                loop_);
        }
        thread_.join();
    }

    bool owned() const { return owned_; }

    // Each call replaces the pending promise under mutex_, so the returned future receives the
    // first Notify recorded after this call.
    std::future<ReceivedNotification> next() {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_ = std::promise<ReceivedNotification>();
        return waiting_.get_future();
    }

  private:
    // A private connection is opened instead of the shared session bus object. With
    // MESSAGE_BUS_CONNECTION it registers with the bus itself, and because context_ is already
    // thread default, its callbacks run in this thread's loop.
    void serve(std::promise<bool>& started) {
        context_ = g_main_context_new();
        g_main_context_push_thread_default(context_);
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GDBusConnection* connection = address
                                          ? g_dbus_connection_new_for_address_sync(
                                                address,
                                                static_cast<GDBusConnectionFlags>(
                                                    G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                nullptr, nullptr, nullptr)
                                          : nullptr;
        g_free(address);
        // The failure path undoes the push and the reference before reporting false, leaving loop_
        // null for the destructor.
        if (!connection || !register_service(connection)) {
            if (connection) g_object_unref(connection);
            g_main_context_pop_thread_default(context_);
            g_main_context_unref(context_);
            started.set_value(false);
            return;
        }
        // loop_ is set before set_value, so the constructor returns only after the destructor can
        // see it.
        loop_ = g_main_loop_new(context_, FALSE);
        started.set_value(true);
        g_main_loop_run(loop_);
        // Reached only after the destructor's quit; the connection is closed before the context it
        // was bound to is released.
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    // Returns true only when both the object registration succeeds and RequestName answers 1; any
    // other reply, including no reply, gives false.
    bool register_service(GDBusConnection* connection) {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
        // Static so the table outlives the registration; only method calls are handled, with no
        // property getters or setters.
        static const GDBusInterfaceVTable vtable = {on_method_call, nullptr, nullptr, {}};
        const guint id =
            g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications",
                                              node->interfaces[0], &vtable, this, nullptr, nullptr);
        g_dbus_node_info_unref(node);
        if (id == 0) return false;
        GVariant* reply = g_dbus_connection_call_sync(
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (!reply) return false;
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
        return result == 1;  // primary owner
    }

    // Runs on the service thread. Notify always answers id 7, and methods with no handler, such as
    // CloseNotification, get an empty reply.
    static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* method, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<FakeNotificationService*>(data);
        const std::string name = method;
        if (name == "GetCapabilities") {
            // The trailing nullptr ends the array for the ^as format.
            const gchar* capabilities[] = {"body", "body-markup", "sound", nullptr};
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
        } else if (name == "GetServerInformation") {
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(ssss)", "test", "kinetta", "1", "1.2"));
        } else if (name == "Notify") {
            self->record(parameters);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 7u));
        } else {
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    // The &s formats borrow the strings from parameters, so they are copied into
    // ReceivedNotification before the call returns. g_variant_iter_loop frees each key and value
    // on the next pass, while both iterators must be freed here. mutex_ keeps this set_value from
    // racing with next() on the test thread.
    void record(GVariant* parameters) {
        const gchar *app_name, *icon, *summary, *body;
        guint32 replaces;
        GVariantIter* actions;
        GVariantIter* hints;
        gint32 timeout;
        g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app_name, &replaces, &icon, &summary,
                      &body, &actions, &hints, &timeout);
        ReceivedNotification received{app_name, icon, summary, body, {}};
        const gchar* key;
        GVariant* value;
        while (g_variant_iter_loop(hints, "{&sv}", &key, &value)) {
            gchar* printed = g_variant_print(value, FALSE);
            received.hints[key] = printed;
            g_free(printed);
        }
        g_variant_iter_free(actions);
        g_variant_iter_free(hints);
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.set_value(std::move(received));
    }

    std::thread thread_;
    bool owned_ = false;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::mutex mutex_;
    std::promise<ReceivedNotification> waiting_;
};

}  // namespace kinetta::testing

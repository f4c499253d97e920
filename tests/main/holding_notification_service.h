/*
 * The constructor starts a thread that opens its own bus connection, registers the object and
 * claims the well-known name, then blocks until the name is owned or setup fails, for up to 30
 * seconds. State shared with the test thread sits under one mutex, and a condition variable wakes
 * waiters when it changes. Work that replies on the bus runs on the service's own main context.
 * The destructor quits that loop and joins the thread before freeing the loop and context.
 */
#pragma once
// A notification service of the test's own on the session bus, for what no
// real daemon can be made to do at a chosen moment: it holds its answer to
// the first Notify until the test gives it, and answers later ones at once.

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kinetta::testing {

inline constexpr const char* holding_service_xml = R"xml(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
</node>)xml";

// Runs on a thread and main context of its own.
class HoldingNotificationService {
  public:
    // thread_ is declared last, so the context, loop, mutex and flags are initialized before run()
    // starts. The wait does not report a timeout; callers check owned().
    HoldingNotificationService() : thread_([this] { run(); }) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(30), [this] { return owned_ || failed_; });
    }

    ~HoldingNotificationService() {
        // Posted to the service's context, so the quit happens on the loop's thread; the loop and
        // context are unreferenced only after join, once run() is done with them.
        g_main_context_invoke(
            context_,
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return gboolean(G_SOURCE_REMOVE);
            },
            loop_);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    bool owned() {
        std::lock_guard lock(mutex_);
        return owned_;
    }

    // The titles received so far, once there are at least `count` of them.
    std::vector<std::string> wait_for_notifications(std::size_t count) {
        // Returns whatever has arrived after 30 seconds even if there are fewer than count, so the
        // caller must check the size.
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(30),
                          [&] { return notified_.size() >= count; });
        return notified_;
    }

    // Completes the first Notify, which on_call left pending, so it must come after that call has
    // arrived. The reply is sent from the service's thread, and the heap-allocated Answer is freed
    // by the destroy callback once the reply has run.
    void answer_held(guint32 id) {
        struct Answer {
            HoldingNotificationService* self;
            guint32 id;
        };
        g_main_context_invoke_full(
            context_, G_PRIORITY_DEFAULT,
            [](gpointer data) {
                auto* answer = static_cast<Answer*>(data);
                std::lock_guard lock(answer->self->mutex_);
                g_dbus_method_invocation_return_value(answer->self->held_,
                                                      g_variant_new("(u)", answer->id));
                answer->self->held_ = nullptr;
                return gboolean(G_SOURCE_REMOVE);
            },
            new Answer{this, id}, [](gpointer data) { delete static_cast<Answer*>(data); });
    }

    std::vector<guint32> closed() {
        std::lock_guard lock(mutex_);
        return closed_;
    }

  private:
    void run() {
        g_main_context_push_thread_default(context_);
        // A connection apart from the process's own, which the notifier uses.
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        // If the address lookup or the connection fails, bus stays null and setup is reported as
        // failed below.
        GDBusConnection* bus =
            address ? g_dbus_connection_new_for_address_sync(
                          address,
                          GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                               G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                          nullptr, nullptr, nullptr)
                    : nullptr;
        g_free(address);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(holding_service_xml, nullptr);
        // Static because the registration keeps pointing at the table while the object stays
        // registered.
        static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
        const bool registered =
            bus && g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications",
                                                     node->interfaces[0], &vtable, this, nullptr,
                                                     nullptr) != 0;
        g_dbus_node_info_unref(node);
        guint owner = 0;
        if (registered) {
            // The acquired callback sets owned_ and wakes the constructor. No lost-name handler is
            // passed, so failing to get the name leaves the constructor waiting out its timeout.
            owner = g_bus_own_name_on_connection(
                bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
                [](GDBusConnection*, const gchar*, gpointer data) {
                    auto* self = static_cast<HoldingNotificationService*>(data);
                    std::lock_guard lock(self->mutex_);
                    self->owned_ = true;
                    self->changed_.notify_all();
                },
                nullptr, this, nullptr);
        } else {
            std::lock_guard lock(mutex_);
            failed_ = true;
            changed_.notify_all();
        }
        // Blocks until the destructor's quit; the name is then released and the connection closed
        // on this same thread.
        g_main_loop_run(loop_);
        if (owner) g_bus_unown_name(owner);
        if (bus) {
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        g_main_context_pop_thread_default(context_);
    }

    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<HoldingNotificationService*>(data);
        const std::string name = method;
        std::lock_guard lock(self->mutex_);
        if (name == "GetServerInformation") {
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(ssss)", "holding", "kinetta-tests", "1", "1.2"));
        } else if (name == "Notify") {
            const gchar* summary = nullptr;
            // Child 3 of Notify's arguments is the summary, borrowed from parameters and copied
            // into notified_.
            g_variant_get_child(parameters, 3, "&s", &summary);
            self->notified_.push_back(summary);
            self->changed_.notify_all();
            // Only the first Notify is held. Later calls are answered at once with 100 plus the
            // count received, so the second gets 102 and the third 103.
            if (self->notified_.size() == 1) {
                self->held_ = invocation;
            } else {
                g_dbus_method_invocation_return_value(
                    invocation, g_variant_new("(u)", guint32(100 + self->notified_.size())));
            }
        } else {
            // Any other method is taken as CloseNotification, and its single uint id is logged.
            guint32 id = 0;
            g_variant_get(parameters, "(u)", &id);
            self->closed_.push_back(id);
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    GMainContext* context_ = g_main_context_new();
    GMainLoop* loop_ = g_main_loop_new(context_, FALSE);
    std::mutex mutex_;
    std::condition_variable changed_;
    bool owned_ = false;
    bool failed_ = false;
    // Pending first Notify; not freed here, since returning a value through it consumes it.
    GDBusMethodInvocation* held_ = nullptr;
    std::vector<std::string> notified_;
    std::vector<guint32> closed_;
    std::thread thread_;
};

}  // namespace kinetta::testing

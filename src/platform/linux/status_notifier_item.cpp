/*
 * Serves one StatusNotifierItem object on the given bus, keeps it registered with the
 * StatusNotifierWatcher, and reports through on_shown whether a host shows it. publish registers
 * the object with its method and property handlers, subscribes to the watcher's host-registered
 * signal, and watches the watcher's bus name. Each time the watcher appears, the item asks it to
 * register the item and then reads whether a host is registered. Both calls share one cancellable,
 * which is cancelled whenever the watcher reappears or vanishes. report passes on only changes of
 * the shown state, and the destructor stops the watch and signal and cancels pending calls before
 * unregistering the object.
 */
#include "platform/linux/status_notifier_item.h"

#include <optional>

#include "platform/linux/dbus_call_answer.h"

namespace kinetta {
namespace {

constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";

// Introspection data for the object at item_path; publish registers its single interface, so the
// names here must match those handled in on_method and on_property.
constexpr const char* item_xml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <method name="Activate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="ContextMenu"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="Scroll"><arg type="i" direction="in"/><arg type="s" direction="in"/></method>
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
  </interface>
</node>)xml";

// Holds its own reference on the bus for its whole life; settings_ is a reference, so the caller's
// TraySettings must stay alive as long as the item.
class GdbusStatusNotifierItem final : public StatusNotifierItem {
  public:
    GdbusStatusNotifierItem(GDBusConnection* bus, StatusNotifierItemContent content,
                            const TraySettings& settings, std::function<void(bool)> on_shown)
        : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
          content_(std::move(content)),
          settings_(settings),
          on_shown_(std::move(on_shown)) {}

    // The name watch and signal go first so that no new calls start, pending calls are cancelled,
    // and only then is the object unregistered and the bus reference dropped.
    ~GdbusStatusNotifierItem() override {
        if (watch_) g_bus_unwatch_name(watch_);
        if (host_signal_) g_dbus_connection_signal_unsubscribe(bus_, host_signal_);
        drop_pending_calls();
        if (registration_) g_dbus_connection_unregister_object(bus_, registration_);
        g_object_unref(bus_);
    }

    // Can fail only while parsing the XML or registering the object, returning GLib's message;
    // once registered it returns ok, and later outcomes reach on_shown instead.
    Status publish() {
        GError* error = nullptr;
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(item_xml, &error);
        if (node) {
            // Static so the table outlives the registration; the set-property slot is null, as
            // every property is read-only.
            static const GDBusInterfaceVTable vtable = {on_method, on_property, nullptr, {}};
            registration_ = g_dbus_connection_register_object(bus_, item_path, node->interfaces[0],
                                                              &vtable, this, nullptr, &error);
            g_dbus_node_info_unref(node);
        }
        if (!registration_) {
            Error failure = make_error(error->message);
            g_error_free(error);
            return failure;
        }
        host_signal_ = g_dbus_connection_signal_subscribe(
            bus_, watcher_name, watcher_name, "StatusNotifierHostRegistered", watcher_path, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, on_host_registered, this, nullptr);
        // Reports the watcher at once, there or not, and again whenever its owner changes.
        watch_ =
            g_bus_watch_name_on_connection(bus_, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                           on_watcher_appeared, on_watcher_vanished, this, nullptr);
        return ok_status();
    }

  private:
    // shown_ starts empty, so the first report always reaches on_shown_, whatever its value; after
    // that only changes do. E.g. false, false, true calls on_shown_ with false, then true.
    void report(bool shown) {
        if (shown_ == shown) return;
        shown_ = shown;
        on_shown_(shown);
    }

    // Answers still to come are for a watcher that has gone.
    void drop_pending_calls() {
        if (!pending_) return;
        g_cancellable_cancel(pending_);
        g_object_unref(pending_);
        pending_ = nullptr;
    }

    // Called at watch start if the watcher exists and again for each new owner. Calls to the
    // previous owner are dropped, and the owner's unique name is used so the later property read
    // goes to this same watcher. The shown state is left as it was until the registration is
    // answered.
    static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar* owner,
                                    gpointer user_data) {
        auto* self = static_cast<GdbusStatusNotifierItem*>(user_data);
        self->drop_pending_calls();
        self->registered_ = false;
        self->pending_ = g_cancellable_new();
        self->watcher_owner_ = owner;
        g_dbus_connection_call(self->bus_, owner, watcher_path, watcher_name,
                               "RegisterStatusNotifierItem", g_variant_new("(s)", item_path),
                               nullptr, G_DBUS_CALL_FLAGS_NONE, -1, self->pending_, on_registered,
                               self);
    }

    static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer user_data) {
        auto* self = static_cast<GdbusStatusNotifierItem*>(user_data);
        self->drop_pending_calls();
        self->registered_ = false;
        self->report(false);
    }

    // An empty answer returns before self is touched. A refusal is logged and reported as not
    // shown; acceptance sets registered_ and reads the watcher's IsStatusNotifierHostRegistered
    // property on the same cancellable.
    static void on_registered(GObject* bus, GAsyncResult* result, gpointer user_data) {
        const auto answer = finish_dbus_call(bus, result);
        if (!answer) return;
        auto [reply, error] = *answer;
        auto* self = static_cast<GdbusStatusNotifierItem*>(user_data);
        if (!reply) {
            g_warning("The tray did not take the icon: %s", error->message);
            g_error_free(error);
            self->report(false);
            return;
        }
        g_variant_unref(reply);
        self->registered_ = true;
        g_dbus_connection_call(
            self->bus_, self->watcher_owner_.c_str(), watcher_path,
            "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", watcher_name, "IsStatusNotifierHostRegistered"),
            G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, self->pending_, on_host_answer,
            self);
    }

    // A failed Get and a value that is not a boolean both leave hosted true. E.g. a reply holding
    // a string reports true; one holding false reports false.
    static void on_host_answer(GObject* bus, GAsyncResult* result, gpointer user_data) {
        const auto answer = finish_dbus_call(bus, result);
        if (!answer) return;
        auto [reply, error] = *answer;
        auto* self = static_cast<GdbusStatusNotifierItem*>(user_data);
        // A watcher that cannot tell is taken at its word: it took the item.
        bool hosted = true;
        if (reply) {
            GVariant* value = nullptr;
            g_variant_get(reply, "(v)", &value);
            if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
                hosted = g_variant_get_boolean(value);
            }
            g_variant_unref(value);
            g_variant_unref(reply);
        } else {
            g_error_free(error);
        }
        self->report(hosted);
    }

    // A host appearing shows the item only once the watcher has accepted it; before that,
    // on_host_answer decides.
    static void on_host_registered(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar*, GVariant*, gpointer user_data) {
        auto* self = static_cast<GdbusStatusNotifierItem*>(user_data);
        if (self->registered_) self->report(true);
    }

    // Only Activate and SecondaryActivate act. SecondaryActivate passes the id of the first menu
    // entry, and does nothing when the menu is empty or on_menu is unset.
    static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                          const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                          gpointer user_data) {
        auto* self = static_cast<GdbusStatusNotifierItem*>(user_data);
        // Answered first: what the click does may take the loop for a while.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        const std::string name = method;
        if (name == "Activate") {
            if (self->settings_.on_activate) self->settings_.on_activate();
        } else if (name == "SecondaryActivate") {
            if (self->settings_.on_menu && !self->settings_.menu.empty()) {
                self->settings_.on_menu(self->settings_.menu.front().id);
            }
        }
        // ContextMenu and Scroll: the host opens the menu itself; scrolling means nothing.
    }

    // Values are built on each read from content_ and settings_; Title and ToolTip both carry
    // settings_.tooltip. Unknown names set an UnknownProperty error and return null.
    static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* property, GError** error, gpointer user_data) {
        const auto* self = static_cast<const GdbusStatusNotifierItem*>(user_data);
        const std::string name = property;
        const std::string& title = self->settings_.tooltip;
        const std::string& icon = self->content_.icon;
        if (name == "Category") return g_variant_new_string("ApplicationStatus");
        if (name == "Id") return g_variant_new_string(self->content_.identifier.c_str());
        if (name == "Title") return g_variant_new_string(title.c_str());
        if (name == "Status") return g_variant_new_string("Active");
        if (name == "WindowId") return g_variant_new_int32(0);
        if (name == "IconName") return g_variant_new_string(icon.c_str());
        if (name == "IconThemePath" || name == "OverlayIconName" || name == "AttentionIconName") {
            return g_variant_new_string("");
        }
        if (name == "ToolTip") {
            // ToolTip is (icon name, empty pixmap array, title, empty description); the @ form
            // lets the prebuilt array go in as one value.
            GVariant* no_pixmaps = g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
            return g_variant_new("(s@a(iiay)ss)", icon.c_str(), no_pixmaps, title.c_str(), "");
        }
        if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
        if (name == "Menu") return g_variant_new_object_path(self->content_.menu_path.c_str());
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
        return nullptr;
    }

    GDBusConnection* bus_;
    StatusNotifierItemContent content_;
    const TraySettings& settings_;
    std::function<void(bool)> on_shown_;
    // Ids of the registration, signal subscription and name watch; zero means not held, which the
    // destructor checks.
    guint registration_ = 0;
    guint host_signal_ = 0;
    guint watch_ = 0;
    // Cancels the calls made for the current watcher; null until the watcher first appears and
    // after it vanishes.
    GCancellable* pending_ = nullptr;
    std::string watcher_owner_;
    // True only between the watcher accepting the item and that watcher vanishing or reappearing.
    bool registered_ = false;
    std::optional<bool> shown_;
};

}  // namespace

// The item is published before it is handed out. On failure the unique_ptr destroys it, and since
// publish then holds no ids or cancellable, the destructor only drops the bus reference.
Result<std::unique_ptr<StatusNotifierItem>> publish_status_notifier_item(
    GDBusConnection* bus, StatusNotifierItemContent content, const TraySettings& settings,
    std::function<void(bool shown)> on_shown) {
    auto item = std::make_unique<GdbusStatusNotifierItem>(bus, std::move(content), settings,
                                                          std::move(on_shown));
    Status published = item->publish();
    if (!published) return make_error(published.error());
    return std::unique_ptr<StatusNotifierItem>(std::move(item));
}

}  // namespace kinetta

// The tray as panels meet it: a StatusNotifierWatcher of the test's own on the
// private session bus plays the panel (it calls the item as a host would), and
// an XEmbed tray manager of its own on the private display plays the older
// tray the icon falls back to.

#include "platform/linux/status_notifier_tray.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/private_bus_daemon.h"

// Last: Xlib's macros would rename what the headers above declare.
#include <gdk/gdkx.h>
#include <gtk/gtkx.h>
#undef None
#undef Bool
#undef Status

namespace kinetta {
namespace {

// Runs the main context until `done` holds; the bound only guards against a hang.
bool run_until(const std::function<bool()>& done) {
    // Set by the guard timeout below once 20 seconds pass, which ends the loop even if the
    // condition never comes true.
    bool gave_up = false;
    // Fires once after 20 seconds and removes itself by returning G_SOURCE_REMOVE, so it never
    // fires twice.
    const guint guard = g_timeout_add_seconds(
        20,
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return gboolean(G_SOURCE_REMOVE);
        },
        &gave_up);
    while (!done() && !gave_up) g_main_context_iteration(nullptr, TRUE);
    // A source that has already fired has removed itself, so it is removed here only when it has
    // not.
    if (!gave_up) g_source_remove(guard);
    // Asks the condition again rather than returning !gave_up, so a condition that came true just
    // as time ran out still counts.
    return done();
}

// Dispatches every source that is already ready, without blocking, and stops at the first
// iteration that dispatched nothing.
void run_pending() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// A new, unshared connection gets a unique bus name of its own, apart from the tray's connection
// in the same process, so the watcher sees the item as another client and closing it looks to the
// tray like a panel process leaving.
GDBusConnection* private_session_connection() {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    // Keeps the close in stop() from ending the test process.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    return connection;
}

// Declares only what the tray uses: one method and one read-only property. The signal sent by
// announce_host() needs no declaration to be emitted.
constexpr const char* watcher_xml = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  </interface>
</node>)xml";

// The panel's watcher on a connection of its own; stop() leaves the bus as a
// panel that exits does.
class FakeWatcher {
  public:
    // sender is the caller's unique bus name; service is the argument it passed, either a bus name
    // or an object path.
    struct Registration {
        std::string sender;
        std::string service;
    };
    // Appended in call order; item_address() reads the last one.
    std::vector<Registration> registrations;
    // Counts every property read, because on_property answers all names alike.
    int host_questions = 0;
    // What the host made of the menu it read at once on each registration.
    std::vector<std::string> menus_read_at_registration;

    // The object is registered before the name is owned, and the constructor blocks until the name
    // is acquired, so a tray started afterwards finds a live watcher.
    explicit FakeWatcher(bool host_registered = true)
        : host_registered_(host_registered), connection_(private_session_connection()) {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(watcher_xml, nullptr);
        // on_call answers every method call and on_property every property read; there is no
        // setter because the property is read-only.
        static const GDBusInterfaceVTable vtable = {on_call, on_property, nullptr, {}};
        g_dbus_connection_register_object(connection_, "/StatusNotifierWatcher",
                                          node->interfaces[0], &vtable, this, nullptr, nullptr);
        g_dbus_node_info_unref(node);
        owner_ = g_bus_own_name_on_connection(connection_, "org.kde.StatusNotifierWatcher",
                                              G_BUS_NAME_OWNER_FLAGS_NONE, on_acquired, nullptr,
                                              this, nullptr);
        // Only NameAcquired sets owned_; if the bus never grants the name, this gives up after the
        // 20-second guard and fails.
        EXPECT_TRUE(run_until([this] { return owned_; })) << "the watcher's name";
    }

    // stop() returns at once when it has already run, so stopping first and then destroying is
    // fine.
    ~FakeWatcher() { stop(); }

    void stop() {
        if (!connection_) return;
        // Its answers still to come would find it gone.
        run_until([this] { return menu_reads_pending_ == 0; });
        // The name is released first, then the connection is closed, which also drops the unique
        // name, just as when a panel process exits.
        g_bus_unown_name(owner_);
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
        connection_ = nullptr;
    }

    // The flag is set before the signal goes out, so a tray that reads the property when the
    // signal arrives already reads true.
    void announce_host() {
        host_registered_ = true;
        g_dbus_connection_emit_signal(connection_, nullptr, "/StatusNotifierWatcher",
                                      "org.kde.StatusNotifierWatcher",
                                      "StatusNotifierHostRegistered", nullptr, nullptr);
    }

    // Where the item registered last lives: an item names its path, or a bus
    // name whose item is at the protocol's usual path.
    std::pair<std::string, std::string> item_address() const {
        // Needs at least one registration, since back() on an empty vector is undefined; tests
        // wait with registered_with() first.
        const Registration& last = registrations.back();
        // For example, a service of "/item/1" gives {sender, "/item/1"}, and ":1.7" gives {":1.7",
        // "/StatusNotifierItem"}.
        if (last.service.starts_with("/")) return {last.sender, last.service};
        return {last.service, "/StatusNotifierItem"};
    }

    // What a host sends the registered item; answers the reply (null on an error).
    GVariant* call_item(const char* path, const char* interface, const char* method,
                        GVariant* parameters) {
        // The callback writes into this stack object, and the wait below keeps the frame alive
        // until done is set.
        struct Answer {
            bool done = false;
            GVariant* reply = nullptr;
        } answer;
        // The destination is always the last item's bus name; the path is passed in, so the same
        // helper reaches both the item and its menu object.
        g_dbus_connection_call(
            connection_, item_address().first.c_str(), path, interface, method, parameters, nullptr,
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* answer = static_cast<Answer*>(data);
                GError* error = nullptr;
                answer->reply =
                    g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
                // An error fails the test but still leaves reply null, so callers assert on the
                // reply before using it.
                if (error) {
                    ADD_FAILURE() << error->message;
                    g_error_free(error);
                }
                answer->done = true;
            },
            &answer);
        EXPECT_TRUE(run_until([&] { return answer.done; })) << method;
        return answer.reply;
    }

    // Properties.Get replies with (v); this unwraps the inner value, which the caller must unref.
    // Returns null when the call failed.
    GVariant* item_property(const char* name) {
        GVariant* reply =
            call_item(item_address().second.c_str(), "org.freedesktop.DBus.Properties", "Get",
                      g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
        if (!reply) return nullptr;
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        g_variant_unref(reply);
        return value;
    }

    // Strings and object paths are returned as they are; any other type comes back in GVariant
    // text form, so a false boolean reads "false". A failed read gives "(none)".
    std::string item_text(const char* name) {
        GVariant* value = item_property(name);
        if (!value) return "(none)";
        std::string text = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
                                   g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)
                               ? g_variant_get_string(value, nullptr)
                               : g_variant_print(value, FALSE);
        g_variant_unref(value);
        return text;
    }

  private:
    // Runs on NameAcquired; the constructor's wait loop polls owned_.
    static void on_acquired(GDBusConnection*, const gchar*, gpointer data) {
        static_cast<FakeWatcher*>(data)->owned_ = true;
    }

    // Only RegisterStatusNotifierItem is declared, so every call that arrives here is a
    // registration.
    static void on_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                        const gchar*, GVariant* parameters, GDBusMethodInvocation* invocation,
                        gpointer data) {
        const gchar* service = nullptr;
        // &s borrows the string from parameters; push_back below copies it into a std::string.
        g_variant_get(parameters, "(&s)", &service);
        auto* self = static_cast<FakeWatcher*>(data);
        self->registrations.push_back({sender, service});
        // The reply goes out before the menu read starts, so the item's registration call finishes
        // while the host is already asking for its menu.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        self->read_menu_at_once();
    }

    // As a panel does: the item's menu path, then the menu's layout, with no
    // wait between.
    void read_menu_at_once() {
        // Counted before the call starts; menu_read() lowers it again on success and on error
        // alike, and stop() waits for zero.
        ++menu_reads_pending_;
        // The address of the registration just recorded in on_call.
        const auto [name, path] = item_address();
        g_dbus_connection_call(
            connection_, name.c_str(), path.c_str(), "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_menu_path, this);
    }

    // The first step of the read. On an error the read ends here with that error; otherwise it
    // asks for the whole layout from root id 0, at depth -1 (all levels), with no property filter.
    static void on_menu_path(GObject* source, GAsyncResult* result, gpointer data) {
        auto* self = static_cast<FakeWatcher*>(data);
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (!reply) return self->menu_read(error);
        GVariant* menu_path = nullptr;
        g_variant_get(reply, "(v)", &menu_path);
        g_dbus_connection_call(G_DBUS_CONNECTION(source), self->item_address().first.c_str(),
                               g_variant_get_string(menu_path, nullptr), "com.canonical.dbusmenu",
                               "GetLayout", g_variant_new("(iias)", 0, -1, nullptr), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_layout, self);
        g_variant_unref(menu_path);
        g_variant_unref(reply);
    }

    // The layout's contents are dropped; only whether the call succeeded is recorded.
    static void on_layout(GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply) g_variant_unref(reply);
        static_cast<FakeWatcher*>(data)->menu_read(error);
    }

    // Takes ownership of error. It records one entry per registration: "read" on success, or the
    // error's message.
    void menu_read(GError* error) {
        --menu_reads_pending_;
        menus_read_at_registration.push_back(error ? error->message : "read");
        if (error) g_error_free(error);
    }

    // Every property read gets the same answer and is counted, whatever its name; only
    // IsStatusNotifierHostRegistered is declared.
    static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar*, GError**, gpointer data) {
        auto* self = static_cast<FakeWatcher*>(data);
        ++self->host_questions;
        return g_variant_new_boolean(self->host_registered_);
    }

    // Read by on_property; changed only by announce_host().
    bool host_registered_;
    bool owned_ = false;
    // Reads started and not yet ended.
    int menu_reads_pending_ = 0;
    // Null once stop() has run.
    GDBusConnection* connection_;
    // The ownership id that stop() releases.
    guint owner_ = 0;
};

// The older tray: owns the display's system-tray selection and embeds each
// icon that asks to dock, as a panel's notification area does. A socket and
// plug of one process embed another way than a panel's; GTK says so with a
// critical message when the icon hides, which is to be expected here.
class FakeXEmbedTray {
  public:
    // An invisible widget supplies a real X window to own the selection. For screen 0 the
    // selection is "_NET_SYSTEM_TRAY_S0", which is what an icon looks for to find the tray.
    FakeXEmbedTray() {
        manager_ = gtk_invisible_new();
        gtk_widget_realize(manager_);
        GdkWindow* window = gtk_widget_get_window(manager_);
        Display* display = GDK_WINDOW_XDISPLAY(window);
        const std::string selection_name =
            "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
        const Atom selection = XInternAtom(display, selection_name.c_str(), False);
        // The message type that tray requests carry; on_event matches on it.
        opcode_ = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
        // Dock requests are client messages sent to the selection owner, so the filter below goes
        // on this same window.
        XSetSelectionOwner(display, selection, GDK_WINDOW_XID(window), CurrentTime);
        gdk_window_add_filter(window, on_event, this);
    }

    // Whether the icon that docked last is on the tray: embedded, mapped, placed
    // in its slot with its size, and known as shown to GTK, which takes clicks
    // on it only then.
    bool icon_shown() const {
        // No icon has asked to dock yet.
        if (docked_.empty()) return false;
        GdkDisplay* display = gdk_display_get_default();
        // The icon's window may already be destroyed. The trap turns the BadWindow error into a
        // return value instead of Xlib's default error handler.
        gdk_x11_display_error_trap_push(display);
        XWindowAttributes attributes{};
        const int found =
            XGetWindowAttributes(GDK_DISPLAY_XDISPLAY(display), docked_.back(), &attributes);
        const bool failed = gdk_x11_display_error_trap_pop(display) != 0;
        // IsViewable requires the window and all of its ancestors to be mapped.
        if (!found || failed || attributes.map_state != IsViewable) return false;
        // The plug lives in this process, so GDK has its own window for the XID;
        // gdk_window_is_viewable gives GDK's view of it.
        GdkWindow* icon = gdk_x11_window_lookup_for_display(display, docked_.back());
        // Inside the socket, an embedded icon sits at the origin.
        const bool placed = attributes.x == 0 && attributes.y == 0;
        return placed && attributes.width > 4 && attributes.height > 4 && icon &&
               gdk_window_is_viewable(icon);
    }

    // Counts every request, including a repeated one from the same icon.
    size_t dock_requests() const { return docked_.size(); }
    // Needs at least one docked icon.
    Window last_icon() const { return docked_.back(); }

  private:
    static GdkFilterReturn on_event(GdkXEvent* native, GdkEvent*, gpointer data) {
        auto* self = static_cast<FakeXEmbedTray*>(data);
        const auto* event = static_cast<XEvent*>(native);
        // Under the system tray protocol, opcode 0 in data.l[1] is the dock request, and data.l[2]
        // carries the icon's window.
        constexpr long request_dock = 0;
        if (event->type != ClientMessage || event->xclient.message_type != self->opcode_ ||
            event->xclient.data.l[1] != request_dock) {
            // Anything else goes on to GDK's own handling.
            return GDK_FILTER_CONTINUE;
        }
        const Window icon = event->xclient.data.l[2];
        self->docked_.push_back(icon);
        // Each request gets a new toplevel at 100,100. The slots are never destroyed, so an icon
        // that docks again lands in a second one.
        GtkWidget* slot = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_move(GTK_WINDOW(slot), 100, 100);
        GtkWidget* socket = gtk_socket_new();
        gtk_container_add(GTK_CONTAINER(slot), socket);
        // The socket is shown inside its toplevel before the id is added, because
        // gtk_socket_add_id needs a socket that is already inside a toplevel.
        gtk_widget_show_all(slot);
        gtk_socket_add_id(GTK_SOCKET(socket), icon);
        // Handled here; GDK does not process the event further.
        return GDK_FILTER_REMOVE;
    }

    GtkWidget* manager_ = nullptr;
    Atom opcode_ = 0;
    std::vector<Window> docked_;
};

// A 16x16 RGBA image filled with one colour. The first test compares the icon file the tray wrote
// with a second call's bytes, so the same pixels must encode to the same bytes.
std::string small_png() {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 16, 16);
    gdk_pixbuf_fill(pixbuf, 0x3080c0ff);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
    std::string png(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return png;
}

// The third label contains an underscore, to check how labels are escaped over dbusmenu.
const std::vector<TrayMenuItem> menu_items = {
    {"show", "Open Kinetta"}, {"quit", "Quit and stop reminders"}, {"odd", "An_underscore"}};

struct TrayTest : ::testing::Test {
    // Menu ids in the order they were chosen.
    std::vector<std::string> chosen;
    int activations = 0;
    // Declared last, so it is destroyed before the fields its callbacks write.
    std::unique_ptr<Tray> tray;

    // Needs a display; without one, the whole suite fails here.
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

    // The limit is passed through unchanged; the stopped-bus test shortens it to 300 ms.
    void start_tray(std::chrono::milliseconds item_limit = kTrayItemLimit) {
        TraySettings settings;
        settings.tooltip = "Kinetta \u2014 movement reminders";
        settings.menu = menu_items;
        settings.icon_png = small_png();
        settings.on_menu = [this](const std::string& id) { chosen.push_back(id); };
        settings.on_activate = [this] { ++activations; };
        auto made =
            make_status_notifier_tray("org.kinetta.TrayTest", std::move(settings), item_limit);
        ASSERT_TRUE(made) << made.error();
        tray = std::move(made).value();
    }

    // Waits until the watcher has seen at least count registrations.
    static bool registered_with(const FakeWatcher& watcher, size_t count = 1) {
        return run_until([&] { return watcher.registrations.size() >= count; });
    }

    // Spawns the process without waiting for it. Callers then spin the main loop until the click's
    // effect shows, which also lets GTK handle the X events. The point 8,8 is relative to the icon
    // window.
    void click_icon(const FakeXEmbedTray& xembed, int button) {
        const std::string window = std::to_string(xembed.last_icon());
        const std::string which = std::to_string(button);
        const gchar* command[] = {XDOTOOL, "mousemove", "--window",    window.c_str(), "8",
                                  "8",     "click",     which.c_str(), nullptr};
        GError* error = nullptr;
        ASSERT_TRUE(g_spawn_async(nullptr, const_cast<gchar**>(command), nullptr, G_SPAWN_DEFAULT,
                                  nullptr, nullptr, nullptr, &error))
            << error->message;
    }
};

TEST_F(TrayTest, RegistersAsAnItemThatIsNotAMenuAndActivatesOnALeftClick) {
    FakeWatcher watcher;
    start_tray();
    // The watcher exists before the tray starts, so the tray registers with it.
    ASSERT_TRUE(registered_with(watcher));

    // False means a host sends Activate on a left click rather than opening the menu.
    GVariant* is_menu = watcher.item_property("ItemIsMenu");
    ASSERT_TRUE(is_menu);
    EXPECT_FALSE(g_variant_get_boolean(is_menu));
    g_variant_unref(is_menu);

    // The icon travels as an absolute path to a file holding the very PNG bytes given in the
    // settings.
    const std::string icon = watcher.item_text("IconName");
    EXPECT_TRUE(g_path_is_absolute(icon.c_str())) << icon;
    gchar* written = nullptr;
    gsize size = 0;
    ASSERT_TRUE(g_file_get_contents(icon.c_str(), &written, &size, nullptr)) << icon;
    EXPECT_EQ(std::string(written, size), small_png());
    g_free(written);

    const std::pair<const char*, std::string> texts[] = {
        {"Id", "org.kinetta.TrayTest"},
        {"Title", "Kinetta \u2014 movement reminders"},
        {"Status", "Active"},
        {"Category", "ApplicationStatus"},
    };
    for (const auto& [name, expected] : texts) EXPECT_EQ(watcher.item_text(name), expected) << name;

    GVariant* tooltip = watcher.item_property("ToolTip");
    ASSERT_TRUE(tooltip);
    const gchar* tooltip_title = nullptr;
    // ToolTip is (icon name, icon pixmaps, title, description); child 2 is the title.
    g_variant_get_child(tooltip, 2, "&s", &tooltip_title);
    EXPECT_STREQ(tooltip_title, "Kinetta \u2014 movement reminders");
    g_variant_unref(tooltip);

    // The item's object path, from where it registered.
    const std::string item = watcher.item_address().second;
    GVariant* reply = watcher.call_item(item.c_str(), "org.kde.StatusNotifierItem", "Activate",
                                        g_variant_new("(ii)", 10, 10));
    ASSERT_TRUE(reply);
    g_variant_unref(reply);
    // Activate only raises on_activate and leaves the menu alone.
    EXPECT_TRUE(run_until([&] { return activations == 1; }));
    EXPECT_TRUE(chosen.empty());

    // The middle click chooses the menu's first item.
    reply = watcher.call_item(item.c_str(), "org.kde.StatusNotifierItem", "SecondaryActivate",
                              g_variant_new("(ii)", 10, 10));
    ASSERT_TRUE(reply);
    g_variant_unref(reply);
    EXPECT_TRUE(run_until([&] { return chosen == std::vector<std::string>{"show"}; }));
    // SecondaryActivate did not also count as an activation.
    EXPECT_EQ(activations, 1);
}

TEST_F(TrayTest, TheMenuReadOverDbusmenuHasTheItemsInOrderAndEventsChooseThem) {
    FakeWatcher watcher;
    start_tray();
    ASSERT_TRUE(registered_with(watcher));
    // A panel reads the menu the moment the item registers: it is there by then.
    ASSERT_TRUE(run_until([&] { return !watcher.menus_read_at_registration.empty(); }));
    // The first registration's read already succeeded.
    EXPECT_EQ(watcher.menus_read_at_registration.front(), "read");
    const std::string menu_path = watcher.item_text("Menu");

    // The reply is (u(ia{sv}av)): child 1 is the root, and the root's child 2 holds its children.
    GVariant* layout = watcher.call_item(menu_path.c_str(), "com.canonical.dbusmenu", "GetLayout",
                                         g_variant_new("(iias)", 0, -1, nullptr));
    ASSERT_TRUE(layout);
    GVariant* root = g_variant_get_child_value(layout, 1);
    GVariant* children = g_variant_get_child_value(root, 2);
    // One child per menu item, so nothing is added between or around them.
    ASSERT_EQ(g_variant_n_children(children), menu_items.size());

    // A dbusmenu label marks its access key with an underscore; a plain one is doubled.
    const std::vector<std::string> labels = {"Open Kinetta", "Quit and stop reminders",
                                             "An__underscore"};
    std::vector<int> ids;
    for (size_t index = 0; index < menu_items.size(); ++index) {
        // Each child is a variant wrapping (ia{sv}av); its nested children are not read.
        GVariant* child = g_variant_get_variant(g_variant_get_child_value(children, index));
        gint32 id = 0;
        GVariant* properties = nullptr;
        g_variant_get(child, "(i@a{sv}av)", &id, &properties, nullptr);
        const gchar* label = nullptr;
        EXPECT_TRUE(g_variant_lookup(properties, "label", "&s", &label)) << index;
        EXPECT_EQ(std::string(label ? label : ""), labels[index]);
        // A missing visible or enabled property counts as true, as in dbusmenu's defaults.
        gboolean visible = TRUE;
        gboolean enabled = TRUE;
        g_variant_lookup(properties, "visible", "b", &visible);
        g_variant_lookup(properties, "enabled", "b", &enabled);
        EXPECT_TRUE(visible && enabled) << index;
        ids.push_back(id);
    }

    // Sending the events in reverse order shows that each event picks its item by id, not by
    // position or arrival.
    for (size_t index : {1u, 0u}) {
        GVariant* reply = watcher.call_item(
            menu_path.c_str(), "com.canonical.dbusmenu", "Event",
            g_variant_new("(isvu)", ids[index], "clicked", g_variant_new_string(""), 0u));
        ASSERT_TRUE(reply);
        g_variant_unref(reply);
    }
    EXPECT_TRUE(run_until([&] { return chosen.size() == 2; }));
    // The ids arrive in the order the events were sent.
    EXPECT_EQ(chosen, (std::vector<std::string>{"quit", "show"}));
    EXPECT_EQ(activations, 0);
}

TEST_F(TrayTest, WhenThePanelRestartsTheItemRegistersAgainAndTheOlderTrayStandsInMeanwhile) {
    // The older tray exists before the item starts, so an item that falls back to it finds it at
    // once.
    FakeXEmbedTray xembed;
    auto watcher = std::make_unique<FakeWatcher>();
    start_tray();
    ASSERT_TRUE(registered_with(*watcher));
    // The tray asked once whether a host is registered.
    ASSERT_TRUE(run_until([&] { return watcher->host_questions == 1; }));
    // A round trip after the host's answer: the answer has been read by now.
    g_variant_unref(watcher->item_property("Id"));
    // Runs whatever the answer queued, so a dock request would already have arrived.
    run_pending();
    EXPECT_EQ(xembed.dock_requests(), 0u) << "a hosted item needs no XEmbed icon";

    // The watcher's name leaves the bus; the item should fall back to the older tray.
    watcher->stop();
    EXPECT_TRUE(run_until([&] { return xembed.icon_shown(); }));

    // A new watcher takes the name again, and the item registers with it a second time.
    FakeWatcher restarted;
    ASSERT_TRUE(registered_with(restarted));
    // A round trip after the new registration, as above.
    g_variant_unref(restarted.item_property("Id"));
    // Once hosted again, the XEmbed icon hides.
    EXPECT_TRUE(run_until([&] { return !xembed.icon_shown(); }));
}

TEST_F(TrayTest, WithoutAWatcherTheOlderTrayShowsTheIconAndALeftClickActivates) {
    FakeXEmbedTray xembed;
    start_tray();
    // No watcher owns the name, so the icon docks with the older tray.
    ASSERT_TRUE(run_until([&] { return xembed.icon_shown(); }));
    // Button 1 activates, as Activate does over D-Bus.
    click_icon(xembed, 1);
    EXPECT_TRUE(run_until([&] { return activations == 1; }));
    // Button 2 chooses the first menu item, as SecondaryActivate does.
    click_icon(xembed, 2);
    EXPECT_TRUE(run_until([&] { return chosen == std::vector<std::string>{"show"}; }));
    EXPECT_EQ(activations, 1);

    // A panel that starts later takes the item over.
    FakeWatcher watcher;
    // The item registers as soon as the watcher appears, with no restart of the tray.
    ASSERT_TRUE(registered_with(watcher));
    EXPECT_TRUE(run_until([&] { return !xembed.icon_shown(); }));
}

TEST_F(TrayTest, AWatcherWithoutAHostLeavesTheOlderTrayUntilAHostComes) {
    FakeXEmbedTray xembed;
    FakeWatcher watcher(/*host_registered=*/false);
    start_tray();
    // The item still registers even though the watcher reports no host.
    ASSERT_TRUE(registered_with(watcher));
    // With no host to show the item, the icon also docks with the older tray.
    EXPECT_TRUE(run_until([&] { return xembed.icon_shown(); }));

    // The tray learns of the host from this signal alone.
    watcher.announce_host();
    EXPECT_TRUE(run_until([&] { return !xembed.icon_shown(); }));
}

// Resumes a stopped process once a generous time has passed, so that a test
// held by it still ends; says whether it had to.
class ResumeGuard {
  public:
    // The thread waits on ended_ for up to 20 seconds. If end() has not been called by then, it
    // records that and sends SIGCONT.
    explicit ResumeGuard(pid_t stopped)
        : thread_([this, stopped] {
              std::unique_lock lock(mutex_);
              // The predicate covers a spurious wakeup and an end() that came before the wait
              // began.
              if (!ended_.wait_for(lock, std::chrono::seconds(20), [this] { return done_; })) {
                  fired_ = true;
                  // Resumes the process so that a call held up by it can finish and the test can
                  // end.
                  kill(stopped, SIGCONT);
              }
          }) {}

    // Calling end() again after the test's own call only returns fired_ again.
    ~ResumeGuard() { end(); }

    // True when the guard had to resume the process.
    bool end() {
        {
            // Set under the mutex, so the waiting thread cannot miss it between checking the
            // predicate and going to sleep.
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        if (thread_.joinable()) thread_.join();
        // Read after join, so the thread's write is seen.
        return fired_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_;
};

TEST_F(TrayTest, AStoppedSessionBusHoldsNothingAndTheOlderTrayStandsIn) {
    testing::PrivateBusDaemon bus;  // this process's session bus from now on
    ASSERT_TRUE(bus.running()) << "the bus daemon did not start";
    FakeXEmbedTray xembed;
    // From here on the bus daemon answers nothing.
    ASSERT_EQ(kill(bus.pid(), SIGSTOP), 0);
    // Started after the stop, so even a tray that blocks on the bus is freed within 20 seconds.
    ResumeGuard guard(bus.pid());

    // A short limit, so the test does not wait long on the stopped bus.
    start_tray(std::chrono::milliseconds(300));
    EXPECT_TRUE(run_until([&] { return xembed.icon_shown(); }));
    // False means the icon showed before the guard had to resume the bus.
    EXPECT_FALSE(guard.end()) << "the tray waited for the stopped bus";
    click_icon(xembed, 1);
    EXPECT_TRUE(run_until([&] { return activations == 1; }));
    // Destroys the tray while the bus and the older tray still exist; otherwise the fixture would
    // destroy it only after these locals are gone.
    tray.reset();
}

}  // namespace
}  // namespace kinetta

"""What a desktop session offers the program under test: a tray host on the
session bus (a StatusNotifierWatcher that records the items that register)
and X11 window queries and close requests."""

import ctypes
import subprocess
import threading
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
</node>
"""


def wait_for(what, condition, timeout=60.0, step=0.1):
    """Polls until condition() is truthy; fails with `what` when it never is."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    raise AssertionError(f"gave up waiting for {what}")


class TrayHost:
    """Owns org.kde.StatusNotifierWatcher on a thread of its own."""

    def __init__(self):
        self.items = []  # (bus name, object path)
        self._ready = threading.Event()
        self._loop = GLib.MainLoop()
        threading.Thread(target=self._run, daemon=True).start()
        self._ready.wait(10)

    def _run(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
        self.bus.register_object("/StatusNotifierWatcher", info, self._on_call, self._on_property, None)
        Gio.bus_own_name_on_connection(self.bus, "org.kde.StatusNotifierWatcher",
                                       Gio.BusNameOwnerFlags.NONE, lambda *a: self._ready.set(), None)
        self._loop.run()

    def _on_call(self, connection, sender, path, interface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            object_path = service if service.startswith("/") else "/StatusNotifierItem"
            self.items.append((sender, object_path))
        invocation.return_value(None)

    def _on_property(self, connection, sender, path, interface, name):
        return {
            "RegisteredStatusNotifierItems": GLib.Variant("as", [f"{s}{p}" for s, p in self.items]),
            "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
            "ProtocolVersion": GLib.Variant("i", 0),
        }[name]

    def item_properties(self, item):
        bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        reply = bus.call_sync(item[0], item[1], "org.freedesktop.DBus.Properties", "GetAll",
                              GLib.Variant("(s)", ("org.kde.StatusNotifierItem",)), None,
                              Gio.DBusCallFlags.NONE, 5000, None)
        return reply.unpack()[0]

    def menu_labels(self, item):
        """{label: id} of the item's menu."""
        bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        menu_path = self.item_properties(item)["Menu"]
        reply = bus.call_sync(item[0], menu_path, "com.canonical.dbusmenu", "GetLayout",
                              GLib.Variant("(iias)", (0, -1, [])), None,
                              Gio.DBusCallFlags.NONE, 5000, None)
        _, (_, _, children) = reply.unpack()
        return {child[1].get("label"): child[0] for child in children if child[1].get("visible", True)}

    def activate(self, item):
        """What a host sends on a left click on an item that is not a menu."""
        bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        bus.call_sync(item[0], item[1], "org.kde.StatusNotifierItem", "Activate",
                      GLib.Variant("(ii)", (0, 0)), None, Gio.DBusCallFlags.NONE, 5000, None)

    def click_menu_item(self, item, label):
        bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        menu_path = self.item_properties(item)["Menu"]
        item_id = self.menu_labels(item)[label]
        bus.call_sync(item[0], menu_path, "com.canonical.dbusmenu", "Event",
                      GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("s", ""), 0)),
                      None, Gio.DBusCallFlags.NONE, 5000, None)


def visible_windows(name):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                           capture_output=True, text=True)
    return [int(line) for line in found.stdout.split()]


def window_class(window):
    """WM_CLASS as (instance, class)."""
    found = subprocess.run(["xprop", "-id", str(window), "WM_CLASS"], capture_output=True, text=True).stdout
    # WM_CLASS(STRING) = "instance", "class"
    return tuple(part.strip().strip('"') for part in found.split("=", 1)[1].split(","))


def _clipboard():
    import gi
    gi.require_version("Gtk", "3.0")
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk, Gtk
    return Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)


def clipboard_text():
    """What the X clipboard holds now."""
    return _clipboard().wait_for_text()


def set_clipboard_text(text):
    clipboard = _clipboard()
    clipboard.set_text(text, -1)
    clipboard.store()


def window_size(window):
    info = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True).stdout
    width = int(info.split("Width:")[1].split()[0])
    height = int(info.split("Height:")[1].split()[0])
    return width, height


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def request_close(window):
    """What a window manager's close button sends: WM_DELETE_WINDOW."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_Event)]
    display = x11.XOpenDisplay(None)
    event = _Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XFlush(ctypes.c_void_p(display))
    x11.XCloseDisplay(ctypes.c_void_p(display))


NOTIFICATIONS_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>
"""


class NotificationServer:
    """A notification daemon on the session bus that records what it is shown."""

    def __init__(self):
        self.shown = []  # dicts: app, summary, body, icon, hints
        self._held = None  # calls left unanswered while the service is held
        self._ready = threading.Event()
        threading.Thread(target=self._run, daemon=True).start()
        if not self._ready.wait(10):
            raise AssertionError("the notification service did not start")

    def _run(self):
        bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        info = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS_XML).interfaces[0]
        bus.register_object("/org/freedesktop/Notifications", info, self._receive, None, None)
        Gio.bus_own_name_on_connection(bus, "org.freedesktop.Notifications",
                                       Gio.BusNameOwnerFlags.NONE, lambda *a: self._ready.set(), None)
        GLib.MainLoop().run()

    def hold(self):
        """From now on leaves every call unanswered, as a daemon that has stopped."""
        self._held = []

    def release(self):
        """Answers the calls held, in order, and every later one at once."""
        def answer_held():
            held, self._held = self._held or [], None
            for call in held:
                self._on_call(*call)
            return False
        GLib.idle_add(answer_held)

    def _receive(self, *call):
        if self._held is not None:
            self._held.append(call)
        else:
            self._on_call(*call)

    def _on_call(self, connection, sender, path, interface, method, params, invocation):
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body", "sound", "icon-static"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("recorder", "kinetta-tests", "1", "1.2")))
        elif method == "Notify":
            app, _, icon, summary, body, _, hints, _ = params.unpack()
            self.shown.append({"app": app, "summary": summary, "body": body, "icon": icon, "hints": hints})
            invocation.return_value(GLib.Variant("(u)", (len(self.shown),)))
        else:
            invocation.return_value(None)

"""Asks the X server directly whether a window is mapped: cheap enough to poll
every millisecond, unlike a helper process per question."""

import ctypes
import time

IS_VIEWABLE = 2


class _WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("class_", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class WindowWatch:
    def __init__(self, window):
        self._x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self._x11.XOpenDisplay.restype = ctypes.c_void_p
        self._x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                                   ctypes.POINTER(_WindowAttributes)]
        self._x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._display = self._x11.XOpenDisplay(None)
        self._window = window

    def viewable(self):
        attributes = _WindowAttributes()
        if not self._x11.XGetWindowAttributes(self._display, self._window, ctypes.byref(attributes)):
            return False
        return attributes.map_state == IS_VIEWABLE

    def wait_viewable(self, timeout=30.0):
        """Monotonic time at which the window was first seen viewable."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.viewable():
                return time.monotonic()
            time.sleep(0.001)
        raise AssertionError("the window was not shown")

    def close(self):
        self._x11.XCloseDisplay(self._display)

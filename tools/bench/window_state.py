"""Asks the X server directly whether a window is mapped and what a few rows
of it show: cheap enough to poll every few milliseconds, unlike a helper
process per question."""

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


class _Image(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_uint32)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


Z_PIXMAP = 2
ALL_PLANES = 0xFFFFFFFF


class WindowWatch:
    def __init__(self, window):
        self._x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self._x11.XOpenDisplay.restype = ctypes.c_void_p
        self._x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                                   ctypes.POINTER(_WindowAttributes)]
        self._x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._x11.XGetImage.restype = ctypes.POINTER(_Image)
        self._x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self._x11.XFree.argtypes = [ctypes.c_void_p]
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

    def row_colours(self, fractions=(0.25, 0.5, 0.75)):
        """The set of 0xRRGGBB colours on a few rows across the window (a 24-bit screen)."""
        attributes = _WindowAttributes()
        if not self._x11.XGetWindowAttributes(self._display, self._window, ctypes.byref(attributes)):
            return set()
        colours = set()
        for fraction in fractions:
            image = self._x11.XGetImage(self._display, self._window, 0, int(attributes.height * fraction),
                                        attributes.width, 1, ALL_PLANES, Z_PIXMAP)
            if not image:
                continue
            row = image.contents
            if row.bits_per_pixel == 32:
                colours.update(row.data[i] & 0xFFFFFF for i in range(row.width))
            self._x11.XFree(ctypes.cast(row.data, ctypes.c_void_p))
            self._x11.XFree(ctypes.cast(image, ctypes.c_void_p))
        return colours

    def close(self):
        self._x11.XCloseDisplay(self._display)

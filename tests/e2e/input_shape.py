#!/usr/bin/python3
"""Waits until the X server's input shape of a window holds a point, so that a click sent
there goes to that window: a program applies a new shape a moment after it decided on it.

    input_shape.py WINDOW X Y [SECONDS]

WINDOW is the X window's id; X and Y are relative to its top-left corner. Waits at most
SECONDS (10) and fails when the shape never holds the point. Asks the X server itself
(XShapeGetRectangles), as the pointer is not moved for it, again at each change of the
window's shapes."""
import ctypes
import select
import sys
import time

SHAPE_INPUT = 2
SHAPE_NOTIFY_MASK = 1


class Rectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


def main() -> int:
    if len(sys.argv) not in (4, 5):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    window, x, y = int(sys.argv[1], 0), int(sys.argv[2]), int(sys.argv[3])
    seconds = float(sys.argv[4]) if len(sys.argv) == 5 else 10.0
    xlib = ctypes.CDLL("libX11.so.6")
    xext = ctypes.CDLL("libXext.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xext.XShapeGetRectangles.restype = ctypes.POINTER(Rectangle)
    xext.XShapeGetRectangles.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                         ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    display = xlib.XOpenDisplay(None)
    if not display:
        print("input_shape: no display", file=sys.stderr)
        return 1
    xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]
    xlib.XPending.argtypes = [ctypes.c_void_p]
    xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    xext.XShapeSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
    # Told of every change from here on, before the first look: none is missed in between.
    xext.XShapeSelectInput(display, window, SHAPE_NOTIFY_MASK)
    event = ctypes.create_string_buffer(192)
    deadline = time.monotonic() + seconds
    while True:
        while xlib.XPending(display):
            xlib.XNextEvent(display, event)
        count, ordering = ctypes.c_int(0), ctypes.c_int(0)
        rects = xext.XShapeGetRectangles(display, window, SHAPE_INPUT, ctypes.byref(count), ctypes.byref(ordering))
        held = any(r.x <= x < r.x + r.width and r.y <= y < r.y + r.height for r in rects[:count.value]) if rects else False
        if rects:
            xlib.XFree(rects)
        if held:
            return 0
        left = deadline - time.monotonic()
        if left <= 0:
            print(f"input_shape: the input shape of {sys.argv[1]} never held {x},{y}", file=sys.stderr)
            return 1
        if not xlib.XPending(display):
            select.select([xlib.XConnectionNumber(display)], [], [], left)


if __name__ == "__main__":
    sys.exit(main())

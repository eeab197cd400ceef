#!/usr/bin/python3
"""Whether a client of the X display holds the keyboard, as an open menu
does: keys typed before it takes it are not the menu's.

    xgrab.py        exits 0 while the keyboard is held, 1 otherwise

Through libX11 itself (ctypes), with DISPLAY and XAUTHORITY as given.
"""
import ctypes
import os
import sys

ALREADY_GRABBED = 1
GRAB_MODE_ASYNC = 1
CURRENT_TIME = 0


def keyboard_grabbed(display_name=None, xauthority=None):
    if xauthority:
        # Xlib takes the authority file from this process's environment.
        os.environ["XAUTHORITY"] = xauthority
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_int, ctypes.c_ulong]
    x11.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode() if display_name else None)
    if not display:
        return False
    try:
        result = x11.XGrabKeyboard(display, x11.XDefaultRootWindow(display), 0,
                                   GRAB_MODE_ASYNC, GRAB_MODE_ASYNC, CURRENT_TIME)
        if result != ALREADY_GRABBED:
            x11.XUngrabKeyboard(display, CURRENT_TIME)
        return result == ALREADY_GRABBED
    finally:
        x11.XCloseDisplay(display)


if __name__ == "__main__":
    sys.exit(0 if keyboard_grabbed() else 1)

#!/usr/bin/python3
"""Reads a whole dbusmenu layout as GDBus hosts do (libdbusmenu-glib: waybar,
XFCE; GNOME's extension): GetLayout(0, -1, []) 40 times, median round trip.
Usage: glib_host.py SERVICE"""
import sys
import time

from gi.repository import Gio, GLib

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
times = []
for _ in range(40):
    start = time.perf_counter()
    reply = bus.call_sync(sys.argv[1], "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                          GLib.Variant("(iias)", (0, -1, [])), None, Gio.DBusCallFlags.NONE,
                          10000, None)
    times.append((time.perf_counter() - start) * 1000)
sections = reply.get_child_value(1).get_child_value(2).n_children()
times.sort()
print(f"{sys.argv[1]}: {sections} sections, median {times[len(times) // 2]:.1f} ms")

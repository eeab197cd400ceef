#!/usr/bin/python3
"""The tray menu of a running Hollowmere as a StatusNotifierItem panel reads
it: labels decoded by the dbusmenu rules.

    tray_menu.py [--icon] [SECONDS]

prints, as JSON, [[section, [entries...]], ...] of the first item that the
session's StatusNotifierWatcher has, waiting up to SECONDS (default 15) for
one; exits 1 when none comes. With --icon it prints the item's IconName and
IconThemePath instead."""
import json
import sys
import time

from gi.repository import Gio, GLib


def host_shows(label):
    """A label as a dbusmenu host shows it, and its access key: "__" is "_",
    any other "_" is dropped (the first marks the access key)."""
    shown, key, i = "", None, 0
    while i < len(label):
        if label[i] == "_" and i + 1 < len(label):
            if label[i + 1] == "_":
                shown += "_"
            else:
                key = key or label[i + 1]
                shown += label[i + 1]
            i += 2
        elif label[i] == "_":
            i += 1
        else:
            shown += label[i]
            i += 1
    return shown, key


def menu_of(layout):
    """[(caption, [captions])] of a whole-menu layout, as the host shows it."""
    def shown(node):
        props = node[1]
        return props.get("visible", True) and props.get("type", "standard") != "separator"
    menu = []
    for section in (c for c in layout[2] if shown(c)):
        menu.append((host_shows(section[1].get("label", ""))[0],
                     [host_shows(e[1].get("label", ""))[0] for e in section[2] if shown(e)]))
    return menu


def read(seconds, icon=False):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            items = bus.call_sync("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                  "org.freedesktop.DBus.Properties", "Get",
                                  GLib.Variant("(ss)", ("org.kde.StatusNotifierWatcher",
                                                        "RegisteredStatusNotifierItems")),
                                  None, Gio.DBusCallFlags.NONE, 2000, None).unpack()[0]
        except GLib.Error:
            items = []
        if items:
            service = items[0].split("/")[0]
            if icon:
                return [bus.call_sync(service, "/StatusNotifierItem",
                                      "org.freedesktop.DBus.Properties", "Get",
                                      GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", name)),
                                      None, Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
                        for name in ("IconName", "IconThemePath")]
            layout = bus.call_sync(service, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                   GLib.Variant("(iias)", (0, -1, [])), None,
                                   Gio.DBusCallFlags.NONE, 5000, None).unpack()[1]
            return menu_of(layout)
        time.sleep(0.1)
    return None


if __name__ == "__main__":
    want_icon = "--icon" in sys.argv
    args = [a for a in sys.argv[1:] if a != "--icon"]
    menu = read(float(args[0]) if args else 15, want_icon)
    if menu is None:
        print("no tray item on the bus", file=sys.stderr)
        sys.exit(1)
    print(json.dumps(menu, ensure_ascii=False))

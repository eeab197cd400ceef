#!/usr/bin/python3
"""A StatusNotifierWatcher on the session bus, for the tray tests: desktops
whose tray speaks StatusNotifierItem run one. Usage: fake_sni_watcher.py
[--no-host] (a watcher whose panel shows no icons yet)."""
import sys

from gi.repository import Gio, GLib

XML = """<node><interface name="org.kde.StatusNotifierWatcher">
<method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
<method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
<property name="RegisteredStatusNotifierItems" type="as" access="read"/>
<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
<property name="ProtocolVersion" type="i" access="read"/>
<signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
<signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
<signal name="StatusNotifierHostRegistered"/>
<signal name="StatusNotifierHostUnregistered"/>
</interface></node>"""
IFACE = "org.kde.StatusNotifierWatcher"
PATH = "/StatusNotifierWatcher"

items = []
host = "--no-host" not in sys.argv


def emit(conn, name, params=None):
    conn.emit_signal(None, PATH, IFACE, name, params)


def method_call(conn, sender, _path, _iface, method, params, invocation):
    global host
    if method == "RegisterStatusNotifierItem":
        service = params.unpack()[0]
        # A path names an object of the caller's own connection.
        item = sender + service if service.startswith("/") else service
        if item not in items:
            items.append(item)
        emit(conn, "StatusNotifierItemRegistered", GLib.Variant("(s)", (item,)))
    elif method == "RegisterStatusNotifierHost":
        host = True
        emit(conn, "StatusNotifierHostRegistered")
    invocation.return_value(None)


def get_property(_conn, _sender, _path, _iface, name):
    return {
        "RegisteredStatusNotifierItems": GLib.Variant("as", items),
        "IsStatusNotifierHostRegistered": GLib.Variant("b", host),
        "ProtocolVersion": GLib.Variant("i", 0),
    }[name]


def owner_changed(conn, _sender, _path, _iface, _signal, params):
    # As real watchers do: an item whose name goes away is dropped.
    name, _old, new = params.unpack()
    if new:
        return
    for item in [i for i in items if i.split("/")[0] == name]:
        items.remove(item)
        emit(conn, "StatusNotifierItemUnregistered", GLib.Variant("(s)", (item,)))


bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                     "/org/freedesktop/DBus", None, Gio.DBusSignalFlags.NONE, owner_changed)
node = Gio.DBusNodeInfo.new_for_xml(XML)
bus.register_object(PATH, node.interfaces[0], method_call, get_property, None)
Gio.bus_own_name_on_connection(bus, IFACE, Gio.BusNameOwnerFlags.NONE, None, None)
GLib.MainLoop().run()

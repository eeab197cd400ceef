#!/usr/bin/python3
"""A StatusNotifierWatcher on the session bus, for the tray tests: desktops
whose tray speaks StatusNotifierItem run one. Its host reads each item that
registers, as a panel that shows the icon does. Usage:

  fake_sni_watcher.py               a panel's watcher and host in one process
  fake_sni_watcher.py --no-host     a watcher whose panel shows no icons yet
  fake_sni_watcher.py --phantom-host
                                    a watcher that says a host is registered
                                    while none is on the bus (KDE's kded5
                                    without plasmashell)
  fake_sni_watcher.py --host-only   a host alone (plasmashell beside kded5)
"""
import os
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
reads = host and "--phantom-host" not in sys.argv
HOST_NAME = "org.kde.StatusNotifierHost-%d" % os.getpid()


def read_item(conn, item):
    """Reads an item's properties as a host does before it shows the icon."""
    service, _, path = item.partition("/")
    conn.call(service, "/" + path if path else "/StatusNotifierItem",
              "org.freedesktop.DBus.Properties", "GetAll",
              GLib.Variant("(s)", ("org.kde.StatusNotifierItem",)), None,
              Gio.DBusCallFlags.NONE, 5000, None, None)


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
        if reads:
            read_item(conn, item)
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
if "--host-only" in sys.argv:
    def registered(conn, _sender, _path, _iface, _signal, params):
        read_item(conn, params.unpack()[0])

    bus.signal_subscribe(None, IFACE, "StatusNotifierItemRegistered", PATH, None,
                         Gio.DBusSignalFlags.NONE, registered)
    Gio.bus_own_name_on_connection(bus, HOST_NAME, Gio.BusNameOwnerFlags.NONE, None, None)
    bus.call_sync(IFACE, PATH, IFACE, "RegisterStatusNotifierHost",
                  GLib.Variant("(s)", (HOST_NAME,)), None, Gio.DBusCallFlags.NONE, 5000, None)
    known = bus.call_sync(IFACE, PATH, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", (IFACE, "RegisteredStatusNotifierItems")), None,
                          Gio.DBusCallFlags.NONE, 5000, None)
    for registered_item in known.unpack()[0]:
        read_item(bus, registered_item)
    GLib.MainLoop().run()
if reads:
    Gio.bus_own_name_on_connection(bus, HOST_NAME, Gio.BusNameOwnerFlags.NONE, None, None)
bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                     "/org/freedesktop/DBus", None, Gio.DBusSignalFlags.NONE, owner_changed)
node = Gio.DBusNodeInfo.new_for_xml(XML)
bus.register_object(PATH, node.interfaces[0], method_call, get_property, None)
Gio.bus_own_name_on_connection(bus, IFACE, Gio.BusNameOwnerFlags.NONE, None, None)
GLib.MainLoop().run()

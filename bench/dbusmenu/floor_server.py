#!/usr/bin/python3
"""The floor for a host's GetLayout of the 5,000-entry catalogue: a GDBus
server that answers with the same layout, prebuilt once as a GVariant
(50 sections of 100 entries, the labels and exact captions for screen
readers as Hollowmere sends them to a host that follows the protocol)."""
from gi.repository import Gio, GLib

sections = []
for s in range(50):
    entries = [GLib.Variant("(ia{sv}av)", (1000 + s * 100 + e, {
        "label": GLib.Variant("s", f"_Project {s * 100 + e} ソース - /home/user/projects/"
                                   f"p__{s * 100 + e}/src"),
        "accessible-desc": GLib.Variant("s", f"Project {s * 100 + e} ソース - /home/user/"
                                             f"projects/p_{s * 100 + e}/src")}, []))
        for e in range(100)]
    sections.append(GLib.Variant("(ia{sv}av)", (1 + s, {
        "label": GLib.Variant("s", f"_Section__{s} & more"),
        "accessible-desc": GLib.Variant("s", f"Section_{s} & more"),
        "children-display": GLib.Variant("s", "submenu")}, entries)))
LAYOUT = GLib.Variant("(u(ia{sv}av))", (1, (0, {
    "children-display": GLib.Variant("s", "submenu")}, sections)))
XML = """<node><interface name="com.canonical.dbusmenu"><method name="GetLayout">
<arg type="i" direction="in"/><arg type="i" direction="in"/><arg type="as" direction="in"/>
<arg type="u" direction="out"/><arg type="(ia{sv}av)" direction="out"/>
</method></interface></node>"""


def call(_conn, _sender, _path, _iface, _method, _params, invocation):
    invocation.return_value(LAYOUT)


bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.register_object("/MenuBar", Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], call, None,
                    None)
Gio.bus_own_name_on_connection(bus, "org.example.DBusMenuFloor", Gio.BusNameOwnerFlags.NONE,
                               None, None)
GLib.MainLoop().run()

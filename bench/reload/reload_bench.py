#!/usr/bin/python3
"""The cost of picking up an edited catalogue: ROUNDS saves (a new file
renamed over the old, as editors save) of a catalogue of ENTRIES entries,
each timed from the rename to the tray menu's LayoutUpdated (sent once the
list and the menu hold the new catalogue) and to a panel's read of the new
layout; and the program's memory after the first reload and after the last.

    reload_bench.py HOLLOWMERE [ROUNDS [ENTRIES]]

Run it on a session bus and an X display of its own:
    dbus-run-session -- tools/with-xvfb.sh bench/reload/reload_bench.py \\
        build/linux-release/bin/hollowmere 100 5000
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from gi.repository import Gio, GLib

here = os.path.dirname(os.path.abspath(__file__))
exe = sys.argv[1]
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 100
entries = int(sys.argv[3]) if len(sys.argv) > 3 else 5000


def catalogue(variant):
    """ENTRIES entries in sections of 100, Japanese and ASCII descriptions;
    each variant differs in every caption."""
    lines = []
    for i in range(entries):
        if i % 100 == 0:
            lines.append(f"[Section {i // 100} {variant}]")
        lines.append(f"/srv/share/project-{i:05d} = 共有フォルダ {i} ({variant})")
    return "\r\n".join(lines) + "\r\n"


def memory(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "RssAnon", "VmHWM"):
                fields[key] = int(value.split()[0]) / 1024
    return fields


work = tempfile.mkdtemp(prefix="hm-reload-bench-")
children = []
try:
    os.makedirs(os.path.join(work, "ini"))
    shutil.copy(exe, os.path.join(work, "hollowmere"))
    ini = os.path.join(work, "ini", "command.ini")
    with open(ini, "w", encoding="utf-8") as f:
        f.write(catalogue("start"))
    children.append(subprocess.Popen(
        ["/usr/bin/python3", os.path.join(here, "../../tests/ui/qt/fake_sni_watcher.py")]))
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    updates = []
    bus.signal_subscribe(None, "com.canonical.dbusmenu", "LayoutUpdated", None, None,
                         Gio.DBusSignalFlags.NONE,
                         lambda *args: updates.append(time.monotonic()))
    app = subprocess.Popen([os.path.join(work, "hollowmere")], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    children.append(app)
    context = GLib.MainContext.default()

    def item():
        try:
            found = bus.call_sync("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                  "org.freedesktop.DBus.Properties", "Get",
                                  GLib.Variant("(ss)", ("org.kde.StatusNotifierWatcher",
                                                        "RegisteredStatusNotifierItems")),
                                  None, Gio.DBusCallFlags.NONE, 2000, None).unpack()[0]
            return found[0].split("/")[0] if found else None
        except GLib.Error:
            return None

    end = time.monotonic() + 20
    while not (service := item()):
        if time.monotonic() > end:
            sys.exit("no tray item")
        time.sleep(0.05)

    def read_layout():
        return bus.call_sync(service, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                             GLib.Variant("(iias)", (0, -1, [])), None,
                             Gio.DBusCallFlags.NONE, 10000, None)

    read_layout()
    time.sleep(1)
    to_update, to_read = [], []
    after_first = halfway = None
    for n in range(1, rounds + 1):
        with open(ini + ".new", "w", encoding="utf-8") as f:
            f.write(catalogue(n % 2 and "odd" or "even"))
        del updates[:]
        os.rename(ini + ".new", ini)
        start = time.monotonic()
        while not updates:
            context.iteration(True)
        to_update.append(updates[0] - start)
        read_layout()
        to_read.append(time.monotonic() - start)
        # Settled before the next save, as a user's saves are apart.
        time.sleep(0.3)
        while context.pending():
            context.iteration(False)
        if n == 1:
            after_first = memory(app.pid)
        if n == rounds // 2:
            halfway = memory(app.pid)
    after_last = memory(app.pid)

    def ms(values):
        return f"median {statistics.median(values) * 1000:.1f} ms " \
               f"(min {min(values) * 1000:.1f}, max {max(values) * 1000:.1f})"

    print(f"{rounds} saves of {entries} entries")
    print(f"rename to LayoutUpdated: {ms(to_update)}")
    print(f"rename to the new layout read: {ms(to_read)}")
    for key in ("VmRSS", "RssAnon", "VmHWM"):
        print(f"{key}: after 1 reload {after_first[key]:.1f} MiB, "
              f"after {rounds // 2} {halfway[key]:.1f} MiB, "
              f"after {rounds} {after_last[key]:.1f} MiB")
finally:
    for child in reversed(children):
        child.terminate()
    for child in children:
        child.wait()
    shutil.rmtree(work, ignore_errors=True)

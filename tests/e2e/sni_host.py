#!/usr/bin/python3
"""The real program on a real StatusNotifierItem host: waybar's tray under a
headless sway, on a session bus of its own, checked from outside.

    sni_host.py [--xwayland] HOLLOWMERE [SHOTS_DIR]

Run as root, it prepares a folder for the unprivileged user nobody (sway
refuses to run as root) and runs itself again as nobody inside
dbus-run-session. It checks that
  - the icon appears when waybar starts after the program, and again after
    waybar restarts;
  - the labels that waybar receives (read off the bus with dbus-monitor)
    decode by the dbusmenu rules to the captions exactly;
  - a click on the icon (through a virtual pointer) brings a window that
    another window covers to the front;
  - a window that sway hides in its scratchpad comes back with a click on
    the icon;
  - the window menu's minimise hides the window while the icon is shown, and
    the window comes back when the panel goes away.
With --xwayland the program runs on Qt's X11 platform under sway's XWayland.
Screenshots of the bar and its menu land in SHOTS_DIR when given.
"""
import glob
import json
import os
import socket
import struct
import subprocess
import sys
import time

import desktop_session
from desktop_session import fail, wait_until

# The catalogue of the first copy, and what its tray menu must show.
CATALOGUE = """[A_B & C]
/home/my_project=My_Project & more
/tmp/__x=_
/srv/x&&y=a && b
[日本語]
/home=ホーム
"""
EXPECTED = [
    ("A_B & C", ["My_Project & more - /home/my_project", "_ - /tmp/__x", "a && b - /srv/x&&y"]),
    ("日本語", ["ホーム - /home"]),
]


def as_root(exe, shots, xwayland):
    here = os.path.dirname(os.path.abspath(__file__))
    work = desktop_session.prepare(
        "hm-sni-", [os.path.join(here, name)
                    for name in ("sni_host.py", "tray_menu.py", "desktop_session.py")],
        exe, [("a", CATALOGUE), ("b", "[B]\n/tmp=other\n")])
    return desktop_session.run_inside(work, "sni_host.py", ["--xwayland"] if xwayland else [], shots)


# ---- Inside the session, as nobody ----

from gi.repository import Gio, GLib  # noqa: E402  (Debian's python3-gi)

from tray_menu import menu_of  # noqa: E402


class Session(desktop_session.Session):
    def __init__(self, work):
        super().__init__(work, WLR_BACKENDS="headless", WLR_RENDERER="pixman",
                         WLR_LIBINPUT_NO_DEVICES="1")

    def sway(self, *args):
        out = subprocess.run(["swaymsg", "-r", *args], env=self.env, capture_output=True,
                             text=True, timeout=10)
        return json.loads(out.stdout) if out.stdout.strip() else None

    def views(self):
        """sway's nodes that show a program's window, in the scratchpad too."""
        found = []

        def walk(node):
            if node.get("pid") and node.get("type") in ("con", "floating_con"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.sway("-t", "get_tree"))
        return found

    def windows(self):
        """(pid, focused) of every mapped window."""
        return [(v["pid"], v.get("focused", False)) for v in self.views()]

    def visible_pids(self):
        """The processes with a window on screen (not in the scratchpad)."""
        return [v["pid"] for v in self.views() if v.get("visible")]

    def focused_pid(self):
        for pid, focused in self.windows():
            if focused:
                return pid
        return None

    def shot(self, name):
        subprocess.run(["grim", os.path.join(self.work, "shots", name + ".png")], env=self.env,
                       timeout=20, check=False)

    def keys(self, *args):
        subprocess.run(["wtype", *args], env=self.env, timeout=10, check=True)


class Pointer:
    """A VNC client that only moves and clicks: wayvnc turns it into a
    virtual pointer, the only pointer a headless seat has."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
        self.sock.recv(12)
        self.sock.sendall(b"RFB 003.008\n")
        count = self.sock.recv(1)[0]
        if 1 not in self.sock.recv(count):
            fail("wayvnc asks for a password")
        self.sock.sendall(b"\x01")
        self._recv(4)
        self.sock.sendall(b"\x01")
        init = self._recv(24)
        self._recv(struct.unpack(">I", init[20:24])[0])

    def _recv(self, n):
        data = b""
        while len(data) < n:
            data += self.sock.recv(n - len(data))
        return data

    def click(self, x, y, button=1):
        mask = {1: 1, 2: 2, 3: 4}[button]
        for m in (0, mask, 0):
            self.sock.sendall(struct.pack(">BBHH", 5, m, x, y))
            time.sleep(0.05)


def connect_pointer(port):
    try:
        return Pointer(port)
    except OSError:
        return None


def read_pcap(path):
    """The D-Bus messages of a dbus-monitor --pcap capture."""
    with open(path, "rb") as f:
        data = f.read()
    messages, offset = [], 24
    while offset + 16 <= len(data):
        length = struct.unpack("<I", data[offset + 8:offset + 12])[0]
        blob = data[offset + 16:offset + 16 + length]
        offset += 16 + length
        if len(blob) == length:
            try:
                messages.append(Gio.DBusMessage.new_from_blob(blob, Gio.DBusCapabilityFlags.NONE))
            except GLib.Error:
                pass
    return messages


def layouts_received(capture, host_pid, session):
    """The GetLayout answers that the host's connection received."""
    messages = read_pcap(capture)
    calls = {}
    host_names = set()
    for m in messages:
        if m.get_member() == "GetLayout" and m.get_interface() == "com.canonical.dbusmenu":
            calls[(m.get_sender(), m.get_serial())] = m
    for (sender, _serial) in calls:
        try:
            pid = session.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                               GLib.Variant("(s)", (sender,)))[0]
        except GLib.Error:
            continue
        if pid == host_pid:
            host_names.add(sender)
    replies = []
    for m in messages:
        if m.get_message_type() != Gio.DBusMessageType.METHOD_RETURN:
            continue
        if (m.get_destination(), m.get_reply_serial()) in calls and m.get_destination() in host_names:
            replies.append(m.get_body().unpack()[1])
    return replies


def inside(work, xwayland):
    s = Session(work)
    try:
        with open(os.path.join(work, "sway.conf"), "w") as f:
            f.write("xwayland enable\n" if xwayland else "xwayland disable\n")
        s.start("sway", ["sway", "-c", os.path.join(work, "sway.conf")])
        socket_path = wait_until("sway", lambda: glob.glob(os.path.join(work, "run", "wayland-*[0-9]")))
        s.env["WAYLAND_DISPLAY"] = os.path.basename(socket_path[0])
        s.env["SWAYSOCK"] = wait_until(
            "sway's socket", lambda: (glob.glob(os.path.join(work, "run", "sway-ipc.*.sock")) or [None])[0])
        wait_until("sway to answer", lambda: s.sway("-t", "get_version"))
        # A free port: other runs of this test may go on beside this one.
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        s.start("wayvnc", ["wayvnc", "127.0.0.1", str(port)])
        capture = os.path.join(work, "bus.pcap")
        s.start("monitor", ["sh", "-c", f"exec dbus-monitor --session --pcap > {capture}"])
        time.sleep(0.5)

        # The program starts first, as from the login's autostart.
        app = dict(QT_QPA_PLATFORM="wayland")
        if xwayland:
            # What sway offers the programs it starts.
            display = os.path.join(work, "display")
            s.sway("exec", f"echo $DISPLAY > {display}")
            app = dict(QT_QPA_PLATFORM="xcb", DISPLAY=wait_until(
                "XWayland", lambda: os.path.exists(display) and open(display).read().strip()))
        first = s.start("first", [os.path.join(work, "a", "hollowmere")], **app)
        wait_until("the first window", lambda: first.pid in [p for p, _ in s.windows()])

        with open(os.path.join(work, "waybar.json"), "w") as f:
            json.dump({"layer": "top", "position": "top", "height": 30,
                       "modules-left": ["tray"], "tray": {"icon-size": 22, "spacing": 8}}, f)
        with open(os.path.join(work, "waybar.css"), "w") as f:
            f.write("window#waybar { background: #303030; }\n")
        bar = ["waybar", "-c", os.path.join(work, "waybar.json"), "-s",
               os.path.join(work, "waybar.css")]
        waybar = s.start("waybar", bar)
        wait_until("the icon to register with waybar", lambda: s.item_of(first.pid))
        print("ok: the icon appears when waybar starts after the program")

        pointer = wait_until("wayvnc", lambda: connect_pointer(port))
        time.sleep(1.0)
        pointer.click(12, 15, 3)  # the first icon: its menu
        time.sleep(1.0)
        s.shot("waybar-menu")
        pointer.click(40, 45, 1)  # the first section opens
        time.sleep(1.0)
        s.shot("waybar-submenu")
        pointer.click(900, 15, 1)  # the empty bar: the menu closes
        time.sleep(0.5)

        layouts = wait_until("waybar to read the menu",
                             lambda: layouts_received(capture, waybar.pid, s))
        for layout in layouts:
            if layout[0] == 0:
                got = menu_of(layout)
                if got != EXPECTED:
                    fail(f"waybar received {got}, expected {EXPECTED}")
        print("ok: the labels waybar receives decode to the captions exactly")

        # A second copy's window covers the first; a click on the first's
        # icon fronts it.
        second = s.start("second", [os.path.join(work, "b", "hollowmere")], **app)
        wait_until("the second copy's icon", lambda: s.item_of(second.pid))
        wait_until("the second window in front", lambda: s.focused_pid() == second.pid)
        s.shot("covered")
        pointer.click(12, 15, 1)
        wait_until("the first window in front", lambda: s.focused_pid() == first.pid)
        print("ok: activating the icon fronts a covered window")

        # The panel restarts: both icons come back.
        s.stop("waybar")
        wait_until("the items to go", lambda: not s.item_of(first.pid), 10)
        waybar = s.start("waybar", bar)
        wait_until("the icons to register again",
                   lambda: s.item_of(first.pid) and s.item_of(second.pid))
        print("ok: the icons come back after waybar restarts")
        s.stop("second")

        # sway's own way to hide a window, which the program is not told
        # of: the icon still brings it back.
        s.sway(f"[pid={first.pid}] move scratchpad")
        wait_until("the window in the scratchpad", lambda: first.pid not in s.visible_pids())
        pointer.click(12, 15, 1)
        wait_until("the window back from the scratchpad",
                   lambda: first.pid in s.visible_pids() and s.focused_pid() == first.pid)
        print("ok: a window in sway's scratchpad comes back with a click on the icon")

        def minimise():
            """Through the window menu (Shift+F10, N), again if a slow start
            of the menu swallowed the key."""
            wait_until("the first window focused",
                       lambda: s.focused_pid() == first.pid or pointer.click(12, 15, 1))
            for _ in range(3):
                s.keys("-M", "shift", "-k", "F10", "-m", "shift")
                time.sleep(0.5)
                s.keys("-k", "n")
                end = time.monotonic() + 5
                while time.monotonic() < end:
                    if first.pid not in [p for p, _ in s.windows()]:
                        return
                    time.sleep(0.1)
                s.keys("-k", "Escape")
            fail("timed out waiting for the window to hide")

        # Minimised through the window menu: hidden, as the icon is shown.
        minimise()
        s.shot("hidden")
        pointer.click(12, 15, 1)
        wait_until("the window back", lambda: s.focused_pid() == first.pid)
        print("ok: hidden to the tray and back with a click")

        # Hidden again, then the panel goes: the window must not be stranded.
        minimise()
        s.stop("waybar")
        wait_until("the window to come back", lambda: first.pid in [p for p, _ in s.windows()])
        print("ok: a hidden window comes back when the panel goes")
        if first.poll() is not None:
            fail("the program ended")
    finally:
        s.stop_all()
    return 0


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "--inside":
        sys.exit(inside(sys.argv[2], "--xwayland" in sys.argv[3:]))
    xwayland = "--xwayland" in sys.argv
    if xwayland:
        sys.argv.remove("--xwayland")
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    if os.getuid() != 0:
        print("sni_host.py runs as root (it runs sway as nobody)", file=sys.stderr)
        sys.exit(77)
    sys.exit(as_root(os.path.abspath(sys.argv[1]), sys.argv[2] if len(sys.argv) > 2 else None,
                     xwayland))

#!/usr/bin/python3
"""A minimise by a real Wayland compositor hides the program to the tray.

    wayland_minimise.py {kwin|mutter} HOLLOWMERE WATCHER [SHOTS_DIR]

The program starts as a desktop starts it: in a Wayland session of KDE
Plasma (kwin_wayland --virtual) or GNOME (mutter --headless), with the
session's XWayland offered and no platform chosen by the user, and with a
StatusNotifierItem watcher (WATCHER) on the session bus. Checked from
outside:
  - a second window covers the program's; the compositor minimises the
    program's window (KWin: a script sets minimized; mutter: the ICCCM
    iconify request that X11 taskbars send);
  - the window is hidden: gone from the compositor's window list (the
    taskbar's) and unmapped, and its icon is still registered;
  - activating the icon brings it back: listed, mapped, on top and focused;
  - the window menu's minimise (Shift+F10, N) hides it as well;
  - the About box asks for close only, and is offered no maximise (mutter:
    no minimise either);
  - a user's own QT_QPA_PLATFORM=wayland is kept: that copy is a Wayland
    client.
Run as root: the compositor runs as nobody (see desktop_session.py).
"""
import json
import os
import re
import subprocess
import sys

import desktop_session
import xgrab
from gi.repository import GLib  # Debian's python3-gi
from desktop_session import fail, wait_until

DESKTOPS = {"kwin": "KDE", "mutter": "GNOME"}
MWM_FUNC_MINIMIZE = 0x08
MWM_FUNC_MAXIMIZE = 0x10
CATALOGUE = "[Folders]\n/tmp=Temporary files\n"


def as_root(compositor, exe, watcher, shots):
    here = os.path.dirname(os.path.abspath(__file__))
    files = [os.path.join(here, name)
             for name in ("wayland_minimise.py", "desktop_session.py", "xgrab.py")]
    files.append(watcher)
    if compositor == "kwin":
        # The installed binary carries file capabilities, which a non-root
        # exec refuses; a copy has none.
        files.append("/usr/bin/kwin_wayland")
    work = desktop_session.prepare("hm-minimise-", files, exe,
                                   [("a", CATALOGUE), ("b", "[Other]\n/srv=Services\n")])
    return desktop_session.run_inside(work, "wayland_minimise.py",
                                      [compositor, os.path.basename(watcher)], shots)


# ---- Inside the session, as nobody ----


class X11:
    """The session's X server as its window manager sees it."""

    def __init__(self, env):
        self.env = env

    def _run(self, *argv):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True,
                              timeout=10).stdout

    def _root(self, prop):
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", self._run("xprop", "-root", prop))]

    def clients(self):
        """The managed windows, bottom to top."""
        return self._root("_NET_CLIENT_LIST_STACKING")

    def active(self):
        found = self._root("_NET_ACTIVE_WINDOW")
        return found[0] if found else 0

    def pid(self, window):
        found = re.findall(r"= (\d+)", self._run("xprop", "-id", str(window), "_NET_WM_PID"))
        return int(found[0]) if found else 0

    def window_of(self, pid):
        for window in self.clients():
            if self.pid(window) == pid:
                return window
        return 0

    def hints(self, window):
        return self._run("xprop", "-id", str(window), "WM_TRANSIENT_FOR", "_MOTIF_WM_HINTS",
                         "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "WM_HINTS")

    def motif_functions(self, window):
        """The functions of _MOTIF_WM_HINTS, or None without them."""
        values = [int(v, 16) for v in re.findall(
            r"0x[0-9a-f]+", self._run("xprop", "-id", str(window), "_MOTIF_WM_HINTS"))]
        return values[1] if len(values) >= 2 and values[0] & 1 else None

    def allowed_actions(self, window):
        return re.findall(r"_NET_WM_ACTION_[A-Z_]+",
                          self._run("xprop", "-id", str(window), "_NET_WM_ALLOWED_ACTIONS"))

    def mapped(self, window):
        return "IsViewable" in self._run("xwininfo", "-id", str(window))

    def popup(self, pid):
        """A pop-up window of the program's on screen (its menus), or 0: a
        top-level window that the window manager leaves alone
        (override-redirect), so no list of its shows it."""
        tree = self._run("xwininfo", "-root", "-children")
        for window in re.findall(r"^\s+(0x[0-9a-f]+) ", tree, re.MULTILINE):
            window = int(window, 16)
            if self.pid(window) != pid:
                continue
            info = self._run("xwininfo", "-id", str(window))
            if "IsViewable" in info and "Override Redirect State: yes" in info:
                return window
        return 0

    def keyboard_grabbed(self):
        return xgrab.keyboard_grabbed(self.env["DISPLAY"], self.env.get("XAUTHORITY"))

    def iconify(self, window):
        """A taskbar's minimise: WM_CHANGE_STATE IconicState to the root."""
        subprocess.run(["xdotool", "windowminimize", str(window)], env=self.env, timeout=10,
                       check=True)

    def activate(self, window):
        """A taskbar's activation (_NET_ACTIVE_WINDOW from a pager)."""
        subprocess.run(["xdotool", "windowactivate", str(window)], env=self.env, timeout=10,
                       check=False)

    def keys(self, keys):
        """Keys to the focused window, as typed (XTEST)."""
        subprocess.run(["xdotool", "key", keys], env=self.env, timeout=10, check=True)

    def shot(self, window, path):
        subprocess.run(["import", "-window", str(window), path], env=self.env, timeout=20,
                       check=False)


def connected(pid, path_end):
    """Whether the process holds a connection to a Unix socket whose path
    ends so: the server's end of it carries the path, and the process's end
    as its peer."""
    ours = set()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            found = re.fullmatch(r"socket:\[(\d+)\]", os.readlink(f"/proc/{pid}/fd/{fd}"))
        except OSError:
            continue
        if found:
            ours.add(found.group(1))
    listed = subprocess.run(["ss", "-x"], capture_output=True, text=True, timeout=10).stdout
    for line in listed.splitlines()[1:]:
        # Netid State Recv-Q Send-Q Local-Address Port Peer-Address Port
        fields = line.split()
        if len(fields) >= 8 and fields[4].endswith(path_end) and fields[7] in ours:
            return True
    return False


class KWin:
    """KWin's own view, through scripts loaded over D-Bus; a script's
    print() lands in KWin's log."""

    def __init__(self, session):
        self.session = session
        self.serial = 0

    def script(self, body):
        self.serial += 1
        marker = f"HM{self.serial}"
        path = os.path.join(self.session.work, f"script{self.serial}.js")
        with open(path, "w") as f:
            f.write(f"var out = [];\n{body}\nprint('{marker} ' + JSON.stringify(out));\n")
        number = self.session.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
                                   "loadScript", GLib.Variant("(ss)", (path, marker)))[0]
        self.session.call("org.kde.KWin", f"/{number}", "org.kde.kwin.Script", "run")
        log = os.path.join(self.session.work, "compositor.log")
        found = wait_until("KWin's script", lambda: re.search(
            marker + r" (\[.*\])", open(log, encoding="utf-8", errors="replace").read()))
        return json.loads(found.group(1))

    def windows(self):
        """(pid, minimised, active, X11 window) of the taskbar's windows."""
        return [tuple(w) for w in self.script(
            "workspace.clientList().forEach(function (c) {"
            " if (c.normalWindow && !c.skipTaskbar)"
            "  out.push([c.pid, c.minimized, c === workspace.activeClient, c.windowId || 0]); });")]

    def minimise(self, pid):
        self.script("workspace.clientList().forEach(function (c) {"
                    f" if (c.pid === {pid}) {{ c.minimized = true; out.push(c.pid); }} }});")


def inside(work, compositor, watcher):
    desktop = DESKTOPS[compositor]
    s = desktop_session.Session(work, XDG_CURRENT_DESKTOP=desktop)
    s.env.pop("QT_QPA_PLATFORM", None)
    try:
        print(desktop_session.start_compositor(s, compositor) + f", {desktop} session")

        x11 = X11(s.env)
        kwin = KWin(s) if compositor == "kwin" else None
        s.start("watcher", ["/usr/bin/python3", os.path.join(work, watcher)])
        wait_until("the watcher", lambda: s.has_owner("org.kde.StatusNotifierWatcher"))

        first = s.start("first", [os.path.join(work, "a", "hollowmere")])
        item = wait_until("the icon", lambda: s.item_of(first.pid))
        window = wait_until("the window on the X server", lambda: x11.window_of(first.pid))
        if kwin:
            wait_until("KWin to list the window", lambda: any(
                w[0] == first.pid and w[3] == window for w in kwin.windows()))
        second = s.start("second", [os.path.join(work, "b", "hollowmere")])
        other = wait_until("the second window", lambda: x11.window_of(second.pid))
        wait_until("the second window on top and focused",
                   lambda: x11.clients()[-1:] == [other] and x11.active() == other)
        print("ok: the program chose the session's X server; a second window covers it")

        if kwin:
            kwin.minimise(first.pid)
        else:
            x11.iconify(window)
        wait_until("the window to leave the window list", lambda: window not in x11.clients())
        if kwin and any(w[0] == first.pid for w in kwin.windows()):
            fail("KWin still lists the window")
        if x11.mapped(window):
            fail("the hidden window is still mapped")
        if s.item_of(first.pid) != item or first.poll() is not None:
            fail("the icon went away")
        print("ok: the compositor's minimise hid the window to the tray")

        s.activate(item)
        wait_until("the window back on top and focused", lambda: x11.clients()[-1:] == [window]
                   and x11.active() == window and x11.mapped(window))
        if kwin:
            shown = [w for w in kwin.windows() if w[0] == first.pid]
            if len(shown) != 1 or shown[0][1] or not shown[0][2]:
                fail(f"KWin shows the window as {shown}")
        x11.shot(window, os.path.join(work, "shots", f"{compositor}-restored.png"))
        print("ok: activating the icon brought it back, on top and focused")

        def open_window_menu():
            """Shift+F10, again if the menu does not come: a window just
            brought to the front may not have the keyboard yet. Keys typed
            before the menu is open, and has the keyboard, are not the
            menu's."""
            for _ in range(3):
                x11.keys("shift+F10")
                if wait_until("the window menu", lambda: x11.popup(first.pid) and
                              x11.keyboard_grabbed(), 3, must=False):
                    return
            fail("the window menu did not open")

        # The program's own minimise, its window menu's, goes the same way.
        open_window_menu()
        x11.keys("n")
        # Hidden to the tray, not only iconified on the way there: gone from
        # the window manager's list too.
        wait_until("the window to hide through its menu",
                   lambda: window not in x11.clients() and not x11.mapped(window))
        s.activate(item)
        if not wait_until("the window back again", lambda: x11.active() == window, 30,
                          must=False):
            fail(f"the window is not back in front: active {x11.active()}, stacking "
                 f"{x11.clients()}, ours {window} mapped {x11.mapped(window)}")
        print("ok: the window menu's minimise hides it too")

        # The About box (window menu, last entry) is a dialog: its hints ask
        # for close only (the Motif functions without minimise and maximise),
        # and the window manager offers no maximise. mutter offers no
        # minimise either; KWin offers it for every modal dialog, whatever
        # the hints say (minimising the dialog minimises its main window).
        s.activate(item)
        wait_until("the window in front again", lambda: x11.active() == window)
        open_window_menu()
        x11.keys("Up")
        x11.keys("Return")
        about = wait_until("the About box", lambda: next(
            (w for w in x11.clients() if w != window and x11.pid(w) == first.pid), 0))
        actions = set(wait_until("the About box's actions", lambda: x11.allowed_actions(about)))
        refused = {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"}
        if compositor == "mutter":
            refused.add("_NET_WM_ACTION_MINIMIZE")
        functions = x11.motif_functions(about)
        if "_NET_WM_ACTION_CLOSE" not in actions or refused & actions or functions is None or \
                functions & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE):
            fail(f"the About box offers {sorted(actions)}; its hints: " + x11.hints(about))
        x11.shot(about, os.path.join(work, "shots", f"{compositor}-about.png"))
        # Typed keys go to the focused window. A busy KWin may leave the
        # focus on the main window; the box is then activated as a taskbar
        # would, and that is said in the output.
        if not wait_until("the About box focused", lambda: x11.active() == about, 5,
                          must=False):
            print(f"note: {compositor} left the focus on {x11.active():#x}, not on the "
                  "About box; activating the box")
            x11.activate(about)
            wait_until("the About box focused", lambda: x11.active() == about)
        x11.keys("Return")
        wait_until("the About box to close", lambda: about not in x11.clients())
        print("ok: the About box asks for close only")

        # Last: the copy's window takes the focus when it comes.
        s.stop("second")
        own = s.start("own", [os.path.join(work, "b", "hollowmere")], QT_QPA_PLATFORM="wayland")
        wait_until("the icon of a copy on Wayland", lambda: s.item_of(own.pid))
        if kwin:
            wait_until("KWin to list the Wayland window", lambda: any(
                w[0] == own.pid and w[3] == 0 for w in kwin.windows()))
        # The display is chosen before the icon is made: by now the copy
        # holds its connection, to the compositor and not to the X server.
        display = s.env["DISPLAY"].lstrip(":").split(".")[0]
        if not connected(own.pid, "/" + s.env["WAYLAND_DISPLAY"]) or \
                connected(own.pid, "/.X11-unix/X" + display) or x11.window_of(own.pid):
            fail("QT_QPA_PLATFORM=wayland was not kept")
        print("ok: the user's own platform choice is kept")

        for proc_name in ("first", "own"):
            if s.procs[proc_name].poll() is not None:
                fail(f"the program ({proc_name}) ended")
    finally:
        s.stop_all()
    return 0


if __name__ == "__main__":
    if len(sys.argv) >= 5 and sys.argv[1] == "--inside":
        sys.exit(inside(sys.argv[2], sys.argv[3], sys.argv[4]))
    if len(sys.argv) < 4 or sys.argv[1] not in DESKTOPS:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    if os.getuid() != 0:
        print("wayland_minimise.py runs as root (it runs the compositor as nobody)",
              file=sys.stderr)
        sys.exit(77)
    sys.exit(as_root(sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3]),
                     sys.argv[4] if len(sys.argv) > 4 else None))

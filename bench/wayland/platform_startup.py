#!/usr/bin/python3
"""What the display platform costs at start-up on a Wayland session: the
start-up benchmark (bench/startup) run on Qt's X11 platform (XWayland, the
program's choice on minimising desktops) and on Qt's Wayland platform, under
a real compositor run headless, with a StatusNotifierItem watcher on the
session bus as a desktop has.

    platform_startup.py {kwin|mutter} RELEASE_BIN_DIR [RUNS]

Run as root (the compositor runs as nobody). RELEASE_BIN_DIR holds
startup_bench, startup_app and startup_floor (preset linux-release).
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "e2e"))
import desktop_session  # noqa: E402
from desktop_session import fail, wait_until  # noqa: E402

COMPOSITORS = ("kwin", "mutter")


def as_root(compositor, bin_dir, runs):
    here = os.path.dirname(os.path.abspath(__file__))
    e2e = os.path.join(here, "..", "..", "tests", "e2e")
    files = [os.path.abspath(__file__), os.path.join(e2e, "desktop_session.py"),
             os.path.join(e2e, "..", "ui", "qt", "fake_sni_watcher.py")]
    files += [os.path.join(bin_dir, name) for name in ("startup_bench", "startup_app",
                                                       "startup_floor")]
    if compositor == "kwin":
        files.append("/usr/bin/kwin_wayland")
    work = desktop_session.prepare("hm-platform-", files)
    return desktop_session.run_inside(work, "platform_startup.py", [compositor, str(runs)],
                                      timeout=3600)


def inside(work, compositor, runs):
    s = desktop_session.Session(work, XDG_CURRENT_DESKTOP="KDE" if compositor == "kwin"
                                else "GNOME")
    try:
        print(desktop_session.start_compositor(s, compositor), flush=True)
        s.start("watcher", ["/usr/bin/python3", os.path.join(work, "fake_sni_watcher.py")])
        wait_until("the watcher", lambda: s.has_owner("org.kde.StatusNotifierWatcher"))
        # startup_bench gives each run a runtime folder of its own: the
        # compositor's socket is named by its path.
        socket = os.path.join(s.env["XDG_RUNTIME_DIR"], s.env["WAYLAND_DISPLAY"])
        for platform in ("xcb", "wayland"):
            print(f"== {compositor}, QT_QPA_PLATFORM={platform}", flush=True)
            result = subprocess.run([os.path.join(work, "startup_bench"), str(runs)],
                                    env=dict(s.env, QT_QPA_PLATFORM=platform,
                                             WAYLAND_DISPLAY=socket))
            if result.returncode != 0:
                fail(f"startup_bench on {platform} ended with {result.returncode}")
    finally:
        s.stop_all()
    return 0


if __name__ == "__main__":
    if len(sys.argv) >= 5 and sys.argv[1] == "--inside":
        sys.exit(inside(sys.argv[2], sys.argv[3], int(sys.argv[4])))
    if len(sys.argv) < 3 or sys.argv[1] not in COMPOSITORS:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    if os.getuid() != 0:
        print("platform_startup.py runs as root (it runs the compositor as nobody)",
              file=sys.stderr)
        sys.exit(2)
    sys.exit(as_root(sys.argv[1], os.path.abspath(sys.argv[2]),
                     int(sys.argv[3]) if len(sys.argv) > 3 else 20))

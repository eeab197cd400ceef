#!/usr/bin/env python3
"""Start-up under Wine: Hollowmere (empty catalogue and 5,000 entries) against
the Win32 floor (the same two catalogues), each started in a fresh process,
interleaved. Reports the median time from just before the process is spawned
to the moment it writes "ready" (main window shown, message queue empty), the
median time from "ready" to the end of the process (the program quits as soon
as it is ready), the median peak resident set of the Wine process (wait4),
and the sizes of the executables as shipped (stripped).

  bench/windows/startup_bench.py [runs] [--x11 [--wm]]     (default 30 runs)

Wine runs with the null display driver in a prefix of its own, or with --x11
on a private Xvfb display (the X11 driver, Japanese fonts linked, as
tools/run-windows.sh sets it up: text is really drawn). A persistent
wineserver is kept up for the whole run, so each sample is one program's own
start-up, Wine's process start included, on both sides alike.

Each program is run under several file names in turn. Under Wine, how a
5,000-entry list's heap grows depends on where the process's first
allocations happen to fall, and that shifts with the length of the
program's file name: the same Hollowmere executable peaks up to 2 MiB
higher under one name than under another. The floors barely move. The
memory column is the median over all runs; "by name" gives the lowest and
the highest of the medians under each name.

Besides the floor, the program is set beside the floor with an icon in the
notification area (OLE initialised, Shell_NotifyIconW): what loading the
shell for that icon costs is not the program's to save; and beside the floor
that shows what the program shows, like with like: the icon, and the
catalogue both as a list (a group per section, a "value - name" line per
entry) and as the icon's menu (a submenu per section), built at start.

The report starts with the time of the run and the load average before and
after it: other work on the machine moves the figures.

--wm runs twm (Debian package twm) on the Xvfb display. Without a window
manager, Wine's X11 driver waits up to 2 s for one whenever it hides a
managed top-level window, and every program that hides or destroys its
windows before it ends pays that per window.
"""
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BIN = ROOT / "build" / "windows-x64-bench" / "bin"
WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
TIMEOUT = 60


def catalogue(entries):
    """The Linux benchmark's catalogue, with Windows folders."""
    parts = ["\ufeff"]
    for i in range(entries):
        if i % 100 == 0:
            parts.append(f"[グループ {i // 100}]\r\n")
        parts.append(f"C:\\Users\\Public\\projects\\p{i}\\src=プロジェクト {i} のソース\r\n")
    return "".join(parts).encode("utf-8")


# The file names each program runs under, in turn.
NAMES = ("hollowmere.exe", "hm.exe", "hollowmere-1.exe", "hollowmere-startup.exe")


def place(root, name, exe, entries, exe_name=None):
    folder = root / name
    (folder / "ini").mkdir(parents=True, exist_ok=True)
    target = folder / (exe_name or exe.name)
    # Stripped, as the zips ship the program: Wine reads the whole image of
    # an executable with 512-byte file alignment, debug sections included.
    subprocess.run(["x86_64-w64-mingw32-strip", "-o", str(target), str(exe)], check=True)
    (folder / "ini" / "command.ini").write_bytes(catalogue(entries))
    return target


def run_once(exe, env):
    """Milliseconds to "ready", the peak resident set in MiB, and milliseconds
    from "ready" to the end."""
    read_end, write_end = os.pipe()
    devnull = os.open(os.devnull, os.O_RDWR)
    start = time.monotonic_ns()
    pid = os.posix_spawn(
        WINE,
        [WINE, str(exe)],
        env,
        file_actions=[
            (os.POSIX_SPAWN_DUP2, devnull, 0),
            (os.POSIX_SPAWN_DUP2, write_end, 1),
            (os.POSIX_SPAWN_DUP2, devnull, 2),
        ],
    )
    os.close(write_end)
    os.close(devnull)
    text = b""
    ready = None
    deadline = time.monotonic() + TIMEOUT
    while b"ready\n" not in text:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([read_end], [], [], left)[0]:
            break
        chunk = os.read(read_end, 256)
        if not chunk:
            break
        text += chunk
    if b"ready\n" in text:
        ready = time.monotonic_ns()
    else:
        os.kill(pid, 9)
    os.close(read_end)
    _, status, usage = os.wait4(pid, 0)
    ended = time.monotonic_ns()
    if ready is None or not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        sys.exit(f"{exe} did not start cleanly (status {status:#x}, output {text!r})")
    return (ready - start) / 1e6, usage.ru_maxrss / 1024, (ended - ready) / 1e6


def stripped_size(exe, tool="x86_64-w64-mingw32-strip"):
    with tempfile.TemporaryDirectory() as folder:
        copy = Path(folder) / exe.name
        subprocess.run([tool, "-o", str(copy), str(exe)], check=True)
        return copy.stat().st_size


def start_xvfb():
    """A private X display; returns the process and its name."""
    for number in range(120, 160):
        if os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
            continue
        xvfb = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        for _ in range(50):
            if os.path.exists(f"/tmp/.X11-unix/X{number}"):
                return xvfb, f":{number}"
            if xvfb.poll() is not None:
                break
            time.sleep(0.1)
        xvfb.kill()
        xvfb.wait()
    sys.exit("Xvfb did not start")


def start_wm(env):
    """twm on the display, placing new windows itself: its process and folder,
    or None if it stopped."""
    # twm stops when its default fonts are missing, as they are on a bare
    # Xvfb; "fixed" is always there.
    rc = Path(tempfile.mkdtemp(prefix="hm-twm-")) / "twmrc"
    rc.write_text("".join(f'{key} "fixed"\n' for key in
                          ("TitleFont", "ResizeFont", "MenuFont", "IconFont", "IconManagerFont"))
                  + "RandomPlacement\n")
    wm = subprocess.Popen(["twm", "-f", str(rc)], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    time.sleep(1)
    if wm.poll() is not None:
        shutil.rmtree(rc.parent)
        return None
    return wm, rc.parent


def main():
    args = [a for a in sys.argv[1:] if a not in ("--x11", "--wm")]
    x11 = "--x11" in sys.argv[1:]
    with_wm = x11 and "--wm" in sys.argv[1:]
    runs = max(1, int(args[0])) if args else 30
    if with_wm and not shutil.which("twm"):
        sys.exit("--wm needs twm: apt-get install twm")
    app = BIN / "startup_app_win.exe"
    floor = BIN / "startup_floor_win.exe"
    floor_icon = BIN / "startup_floor_icon_win.exe"
    floor_menu = BIN / "startup_floor_menu_win.exe"
    for exe in (app, floor, floor_icon, floor_menu):
        if not exe.is_file():
            sys.exit(f"{exe} is missing: cmake --preset windows-x64-bench && "
                     "cmake --build --preset windows-x64-bench")
    kind = "x11" if x11 else "null"
    prefix = os.path.join(tempfile.gettempdir(), f"hollowmere-bench-wine-{kind}-{os.getuid()}")
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEARCH="win64",
               WINEDLLOVERRIDES="mscoree,mshtml=", WINELOADER=WINE, DISPLAY="")
    xvfb = wm = None
    if x11:
        subprocess.run([str(ROOT / "tools" / "wine-x11-prefix.sh"), prefix], check=True,
                       timeout=600)
        xvfb, env["DISPLAY"] = start_xvfb()
        if with_wm:
            wm = start_wm(env)
            if not wm:
                xvfb.kill()
                xvfb.wait()
                sys.exit("twm did not start")
    else:
        # The tests' runner makes the prefix (null display driver) on first use.
        subprocess.run([str(ROOT / "tools" / "wine-run.sh"), "cmd", "/c", "exit"],
                       env=dict(env, HM_WINEPREFIX=prefix), check=True, timeout=300,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run([WINESERVER, "-w"], env=env, timeout=120)
    server = subprocess.Popen([WINESERVER, "-p", "-f"], env=env)
    work = Path(tempfile.mkdtemp(prefix="hm-startup-wine-"))
    started = time.strftime("%Y-%m-%d %H:%M")
    load_before = os.getloadavg()
    try:
        # The floors, in the order of the comparisons, then the program.
        specs = [
            ("Win32 floor, empty list", "floor-empty", floor, 0),
            ("Win32 floor, 5,000 lines", "floor-big", floor, 5000),
            ("floor + notification icon, empty list", "icon-empty", floor_icon, 0),
            ("floor + notification icon, 5,000 lines", "icon-big", floor_icon, 5000),
            ("floor + icon + menu, empty catalogue", "menu-empty", floor_menu, 0),
            ("floor + icon + menu, 5,000 entries", "menu-big", floor_menu, 5000),
            ("Hollowmere, empty catalogue", "empty", app, 0),
            ("Hollowmere, 5,000 entries", "big", app, 5000),
        ]
        # [label, executables by name, times, peak memory, ends, memory by name]
        programs = [[label, [place(work, folder, exe, entries, name) for name in NAMES],
                     [], [], [], [[] for _ in NAMES]]
                    for label, folder, exe, entries in specs]
        for p in programs:
            for exe in p[1]:
                run_once(exe, env)  # warm the caches and Wine's own processes
        # Interleaved, so load from elsewhere falls on all alike; each run
        # takes the next file name.
        for run in range(runs):
            for p in programs:
                which = run % len(NAMES)
                ms, rss, end_ms = run_once(p[1][which], env)
                p[2].append(ms)
                p[3].append(rss)
                p[4].append(end_ms)
                p[5][which].append(rss)
    finally:
        subprocess.run([WINESERVER, "-k"], env=env, stderr=subprocess.DEVNULL)
        server.wait(timeout=30)
        if wm:
            wm[0].kill()
            wm[0].wait()
            shutil.rmtree(wm[1])
        if xvfb:
            xvfb.kill()
            xvfb.wait()
        shutil.rmtree(work)

    load_after = os.getloadavg()
    driver = ("X11 driver on Xvfb" + (" with twm" if with_wm else ", no window manager")
              if x11 else "null display driver")
    print(f"{runs} runs each, Wine {wine_version(env)}, {driver}; medians")
    print(f"started {started}; load average before "
          + " ".join(f"{v:.2f}" for v in load_before) + ", after "
          + " ".join(f"{v:.2f}" for v in load_after) + "\n")
    references = ("floor", "floor + icon", "floor + icon + menu")
    print("| program | start to shown and idle | middle half | "
          + " | ".join(f"vs {r}" for r in references) + " | peak RSS | by name | "
          + " | ".join(f"vs {r}" for r in references) + " | ready to end |")
    print("|---|---|---|" + "---|" * len(references) + "---|---|" + "---|" * len(references)
          + "---|")

    def against(value, reference):
        return f"{(value / reference - 1) * 100:+.1f} %"

    # Rows come in pairs (empty, 5,000): each row is set beside the floors
    # above it with the same catalogue.
    for index, (label, _, ms, rss, end_ms, by_name) in enumerate(programs):
        m, r = statistics.median(ms), statistics.median(rss)
        vs_ms, vs_rss = [], []
        for level in range(len(references)):
            reference = programs[2 * level + index % 2]
            if 2 * level + 2 > index:
                vs_ms.append("—")
                vs_rss.append("—")
            else:
                vs_ms.append(against(m, statistics.median(reference[2])))
                vs_rss.append(against(r, statistics.median(reference[3])))
        spread = "–".join(f"{q:.0f}" for q in quartiles(ms)) + " ms"
        medians = [statistics.median(values) for values in by_name if values]
        names = f"{min(medians):.1f}–{max(medians):.1f} MiB"
        end = f"{statistics.median(end_ms):.0f} ms"
        print(f"| {label} | {m:.1f} ms | {spread} | " + " | ".join(vs_ms)
              + f" | {r:.1f} MiB | {names} | " + " | ".join(vs_rss) + f" | {end} |")

    print("\n| executable (stripped) | size |")
    print("|---|---|")
    sizes = [("Win32 floor, 64-bit", floor, "x86_64"),
             ("floor + icon + menu, 64-bit", floor_menu, "x86_64")]
    for preset, bits, machine in (("windows-x64", 64, "x86_64"), ("windows-i686", 32, "i686")):
        exe = ROOT / "build" / preset / "bin" / "hollowmere.exe"
        if exe.is_file():
            sizes.append((f"hollowmere.exe, {bits}-bit ({preset})", exe, machine))
    for label, exe, machine in sizes:
        size = stripped_size(exe, f"{machine}-w64-mingw32-strip")
        print(f"| {label} | {size / 1024:.0f} KiB |")


def quartiles(values):
    """The first and third quartiles: how far the middle half of the runs spreads."""
    if len(values) < 2:
        return values[0], values[0]
    q = statistics.quantiles(values, n=4)
    return q[0], q[2]


def wine_version(env):
    return subprocess.run([WINE, "--version"], env=env, capture_output=True,
                          text=True).stdout.strip()


if __name__ == "__main__":
    main()

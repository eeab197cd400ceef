#!/bin/sh
# A GDBus host's GetLayout of the 5,000-entry catalogue: Hollowmere against the
# prebuilt GDBus floor, on a private session bus.
# Usage: bench/dbusmenu/compare.sh build/linux-release/bin/hollowmere
set -eu
here=$(cd "$(dirname "$0")" && pwd)
exe=$(realpath "$1")
work=$(mktemp -d /tmp/hm-dbusmenu-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/ini"
cp "$exe" "$work/hollowmere"
/usr/bin/python3 - "$work/ini/command.ini" <<'PY'
import sys
with open(sys.argv[1], "w", encoding="utf-8") as f:
    for s in range(50):
        f.write(f"[Section_{s} & more]\n")
        for e in range(100):
            n = s * 100 + e
            f.write(f"/home/user/projects/p_{n}/src=Project {n} ソース\n")
PY
export XDG_RUNTIME_DIR="$work"
exec dbus-run-session -- sh -c '
    /usr/bin/python3 "$1/../../tests/ui/qt/fake_sni_watcher.py" & watcher=$!
    sleep 0.5
    QT_QPA_PLATFORM=offscreen "$2/hollowmere" & app=$!
    /usr/bin/python3 "$1/floor_server.py" & floor=$!
    sleep 2
    item=$(gdbus call --session --dest org.kde.StatusNotifierWatcher \
        --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get \
        org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
        grep -o ":[0-9]*\.[0-9]*/StatusNotifierItem" | cut -d/ -f1)
    /usr/bin/python3 "$1/glib_host.py" "$item"
    /usr/bin/python3 "$1/glib_host.py" org.example.DBusMenuFloor
    kill $app $floor $watcher' sh "$here" "$work" 2>/dev/null

#!/bin/sh
# What a libdbusmenu-gtk3 panel draws of the tray menu, read by a probe built
# on the panel's own library (run it through with-xvfb.sh, inside
# dbus-run-session): gtk_menu.sh <hollowmere> <gtk_menu_probe> <watcher.py>
# <catalogue> <expected>. Every caption must come out exactly, with at most
# its access key underlined, and be named exactly for screen readers.
set -eu
exe=$1 probe=$2 watcher=$3 catalogue=$4 expected=$5
. "$(dirname "$0")/lib.sh"
export QT_QPA_PLATFORM=xcb
item() {
    gdbus call --session --dest org.kde.StatusNotifierWatcher \
        --object-path /StatusNotifierWatcher \
        --method org.freedesktop.DBus.Properties.Get \
        org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems 2>/dev/null |
        grep -o ":[0-9]*\.[0-9]*/StatusNotifierItem" | cut -d/ -f1 | grep .
}

/usr/bin/python3 "$watcher" >"$work/out-watcher" 2>&1 &
pids="$pids $!"
mkdir -p "$work/app/ini"
cp "$exe" "$work/app/hollowmere"
cp "$catalogue" "$work/app/ini/command.ini"
"$work/app/hollowmere" >"$work/out" 2>&1 &
pids="$pids $!"
wait_until 100 item || fail "the program's item did not register"
"$probe" "$(item)" /MenuBar >"$work/drawn" 2>"$work/out-probe" || fail "the probe failed"
if ! diff -u "$expected" "$work/drawn"; then
    fail "the GTK menu does not show the captions exactly (expected, drawn)"
fi
echo "PASS: $(wc -l <"$work/drawn") entries drawn exactly"

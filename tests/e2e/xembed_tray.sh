#!/bin/sh
# The real program with an XEmbed notification area that comes and goes (run
# it through with-xvfb.sh, without a session bus): xembed_tray.sh <hollowmere>
# Minimised while the tray shows its icon, the window hides; when the tray
# goes, the window comes back; a new tray takes the icon again.
set -eu
exe=$1
. "$(dirname "$0")/lib.sh"
start_tray() {
    trayer --edge bottom --align right --widthtype pixel --width 200 \
        --heighttype pixel --height 32 >/dev/null 2>&1 &
    tray=$!; pids="$pids $tray"
    wait_until 100 xdotool search --classname trayer || fail "trayer did not start"
}
shown() { xdotool search --onlyvisible --name '^Hollowmere$' 2>/dev/null | grep -qx "$win"; }
hidden() { ! shown; }
minimise() {  # through the window menu, as a user can on any desktop
    xdotool windowfocus --sync "$win"
    xdotool key shift+F10
    # Keys typed before the menu has the keyboard are lost.
    wait_until 50 /usr/bin/python3 "$(dirname "$0")/xgrab.py" ||
        fail "the window menu did not take the keyboard"
    xdotool key n
}

mkdir -p "$work/app/ini"
cp "$exe" "$work/app/hollowmere"
printf '[Work]\n/tmp=Temp\n' >"$work/app/ini/command.ini"
start_tray
"$work/app/hollowmere" >"$work/out" 2>&1 &
app=$!; pids="$pids $app"
wait_until 100 xdotool search --onlyvisible --name '^Hollowmere$' || fail "no window"
win=$(xdotool search --onlyvisible --name '^Hollowmere$' | head -1)
# The icon docks in the tray.
wait_until 100 xdotool search --classname hollowmere || fail "no tray icon"

minimise
wait_until 50 hidden || fail "minimised with a tray, the window did not hide"
kill "$tray"
wait_until 50 shown || fail "the tray went, the window stayed hidden"

start_tray
sleep 0.5
minimise
wait_until 50 hidden || fail "a new tray did not take the icon"
kill "$app"
wait "$app" || fail "exit status $?"
echo "ok"

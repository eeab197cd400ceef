#!/bin/sh
# End-to-end smoke test of the real program on an X display with a tray
# (run it through with-xvfb.sh --tray): smoke.sh <hollowmere> <command.ini>
# It starts two copies, checks the window and the tray from outside, looks at
# a screenshot, opens the tray menu and the About box (from the window menu),
# then ends one copy through its window menu's Close and the other with
# SIGTERM (as a log-out does); both must exit 0. With HM_E2E_SHOTS set, the
# screenshots are copied there.
set -eu
exe=$1
fixture=$2
. "$(dirname "$0")/lib.sh"

mkdir -p "$work/app/ini"
cp "$exe" "$work/app/hollowmere"
cp "$fixture" "$work/app/ini/command.ini"

# Windows titled exactly "Hollowmere" (the main windows).
main_windows() { xdotool search --onlyvisible --name '^Hollowmere$' 2>/dev/null || true; }
count_is() { [ "$(main_windows | wc -l)" -eq "$1" ]; }

"$work/app/hollowmere" >"$work/out1" 2>&1 &
first=$!; pids="$first"
wait_until 100 count_is 1 || fail "no main window"
"$work/app/hollowmere" >"$work/out2" 2>&1 &
second=$!; pids="$pids $second"
wait_until 100 count_is 2 || fail "a second copy did not show its window"

win=$(main_windows | head -1)
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" -eq 417 ] && [ "$HEIGHT" -eq 299 ] || fail "client size ${WIDTH}x$HEIGHT"
[ "$X" -eq $(((1024 - 417) / 2)) ] && [ "$Y" -eq $(((768 - 299) / 2)) ] || fail "not centred: $X,$Y"

# Each copy has its own icon in the notification area (22x30 embedded windows).
icons() {
    for w in $(xdotool search --classname hollowmere 2>/dev/null); do
        xdotool getwindowgeometry "$w" 2>/dev/null | grep -q 'Geometry: 22x30' && echo "$w"
    done | wc -l
}
two_icons() { [ "$(icons)" -ge 2 ]; }
wait_until 100 two_icons || fail "tray icons: $(icons)"

# The screenshot: dark text in the upper part of the list (two group headers
# and three entries), nothing below.
import -window root "$work/shot.png"
ink() {  # fraction of non-white pixels in a region
    convert "$work/shot.png" -crop "$1" +repage -fuzz 15% -fill black +opaque white \
        -fill white -opaque white -negate -format '%[fx:mean]' info:
}
top=$(ink "400x80+$((X + 8))+$((Y + 2))")
bottom=$(ink "400x150+$((X + 8))+$((Y + 140))")
awk "BEGIN { exit !($top > 0.02 && $bottom < 0.001) }" || fail "list not drawn as expected (ink $top / $bottom)"
# Group headers are drawn in the link colour: some blue must be there.
blue=$(convert "$work/shot.png" -crop "200x80+$((X + 2))+$((Y + 2))" +repage -fx '(b-r>0.3)?1:0' -format '%[fx:mean]' info:)
awk "BEGIN { exit !($blue > 0.001) }" || fail "no group header colour ($blue)"

# The tray menu opens on a right click of the first copy's icon.
# Visible windows of one process (xdotool's own --pid filter is not exact).
of_pid() {
    for w in $(xdotool search --onlyvisible '' 2>/dev/null); do
        [ "$(xdotool getwindowpid "$w" 2>/dev/null)" = "$1" ] && echo "$w"
    done
}
icon=$(for w in $(of_pid "$first"); do
    xdotool getwindowgeometry "$w" | grep -q 'Geometry: 22x30' && echo "$w"; done | head -1)
[ -n "$icon" ] || fail "no tray icon of the first copy"
shown() { of_pid "$first" | wc -l; }
more_than() { [ "$(shown)" -gt "$1" ]; }
as_many() { [ "$(shown)" -eq "$1" ]; }
before=$(shown)
xdotool mousemove --window "$icon" 11 15 click 3
wait_until 50 more_than "$before" || fail "tray menu did not open"
xdotool key Escape
wait_until 50 as_many "$before" || fail "tray menu did not close"

# Log-out: the session ends the second copy (on top of the first) with
# SIGTERM.
kill -TERM "$second"
status=0
wait "$second" || status=$?
[ "$status" -eq 0 ] || fail "second copy exited with $status after SIGTERM"
one_icon() { [ "$(icons)" -eq 1 ]; }
wait_until 50 one_icon || fail "the ended copy left its tray icon behind"
# The first copy's window menu: a right click in the list.
firstwin=$(for w in $(of_pid "$first"); do
    xdotool getwindowname "$w" | grep -qx Hollowmere && echo "$w"; done | head -1)
open_window_menu() {
    for try in 1 2 3; do
        xdotool mousemove --window "$firstwin" 200 250 click 3
        if wait_until 20 more_than "$before"; then return 0; fi
    done
    return 1
}

# Its last entry, "About...", opens the About box centred on the screen; it
# shows the program's picture and its link in blue, and OK closes it.
about_box() { xdotool search --onlyvisible --name '^バージョン情報$' 2>/dev/null | head -1; }
has_about_box() { [ -n "$(about_box)" ]; }
# Keys typed before the menu has the keyboard are lost: they wait for its
# grab (and the box is tried for again if it did not come).
menu_has_keyboard() { /usr/bin/python3 "$(dirname "$0")/xgrab.py"; }
opened=0
for try in 1 2 3; do
    open_window_menu || fail "window menu did not open"
    wait_until 50 menu_has_keyboard || fail "the window menu did not take the keyboard"
    xdotool key Up Return
    if wait_until 30 has_about_box; then opened=1; break; fi
    xdotool key Escape
done
[ $opened -eq 1 ] || fail "no About box"
about=$(about_box)
eval "$(xdotool getwindowgeometry --shell "$about")"
[ "$WIDTH" -eq 298 ] && [ "$HEIGHT" -eq 213 ] || fail "About box size ${WIDTH}x$HEIGHT"
[ "$X" -eq $(((1024 - 298) / 2)) ] && [ "$Y" -eq $(((768 - 213) / 2)) ] ||
    fail "About box not centred: $X,$Y"
sleep 0.3
import -window root "$work/about.png"
[ -z "${HM_E2E_SHOTS:-}" ] || cp "$work/shot.png" "$work/about.png" "$HM_E2E_SHOTS/"
# The picture's yellow folder at the panel's top left (8 + 8 from the box).
yellow=$(convert "$work/about.png" -crop "64x64+$((X + 16))+$((Y + 16))" +repage \
    -fx '(r>0.7 && g>0.5 && b<0.4)?1:0' -format '%[fx:mean]' info:)
awk "BEGIN { exit !($yellow > 0.1) }" || fail "no picture in the About box ($yellow)"
# The link, in blue, below the copyright line.
blue=$(convert "$work/about.png" -crop "260x40+$((X + 16))+$((Y + 110))" +repage \
    -fx '(b-r>0.5 && b-g>0.5)?1:0' -format '%[fx:mean]' info:)
awk "BEGIN { exit !($blue > 0.005) }" || fail "no link in the About box ($blue)"
xdotool mousemove --window "$about" 148 192 click 1
no_about_box() { ! has_about_box; }
wait_until 50 no_about_box || fail "OK did not close the About box"

as_before() { [ "$(shown)" -le "$before" ]; }
wait_until 50 as_before || fail "windows left after the About box: $(shown)"

# Close the first copy through its window menu's Close (access key C).
exited() { [ -z "$(of_pid "$first")" ]; }
closed=0
for try in 1 2 3; do
    open_window_menu || fail "window menu did not open again"
    wait_until 50 menu_has_keyboard || fail "the window menu did not take the keyboard"
    xdotool key c
    if wait_until 30 exited; then closed=1; break; fi
    xdotool key Escape
done
[ $closed -eq 1 ] || fail "Close in the window menu did not end the program"
status=0
wait "$first" || status=$?
[ "$status" -eq 0 ] || fail "first copy exited with $status"
no_icon() { [ "$(icons)" -eq 0 ]; }
wait_until 50 no_icon || fail "the closed copy left its tray icon behind"

pids=""
echo "e2e smoke: 1 passed, 0 failed"

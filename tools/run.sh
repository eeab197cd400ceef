#!/usr/bin/env bash
# Builds Hollowmere and runs it on the example catalogue it ships
# (build/linux/bin/ini/command.ini). On a machine without a display it runs
# the program under Xvfb, saves a screenshot and prints its path. Either way
# it prints the checker's view of the catalogue first.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux
bin=build/linux/bin

echo "== What Hollowmere reads from $bin/ini/command.ini (hollowmere-ini):"
LC_ALL=C.UTF-8 "$bin/hollowmere-ini"

[ -x "$bin/hollowmere" ] || exit 0
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$bin/hollowmere"
fi

echo "== No display: running the program under Xvfb"
shot=$PWD/build/hollowmere-screenshot.png
export XDG_RUNTIME_DIR=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() { kill "$app" "$tray" "$xvfb" 2>/dev/null || true; rm -rf "$XDG_RUNTIME_DIR"; }
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
# A notification area, so that the tray icon has somewhere to live.
trayer --edge bottom --align right --widthtype pixel --width 120 --heighttype pixel --height 32 \
    >/dev/null 2>&1 &
tray=$!
"$bin/hollowmere" &
app=$!
xdotool search --sync --onlyvisible --name '^Hollowmere$' >/dev/null 2>&1 || true
sleep 1
import -window root "$shot"
echo "Screenshot of the running program: $shot"

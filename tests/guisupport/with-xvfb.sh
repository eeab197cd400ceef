#!/bin/sh
# Runs a command on a private Xvfb display, with a real notification area
# (trayer) when asked: with-xvfb.sh [--tray] command args...
set -eu
tray=0
if [ "${1:-}" = "--tray" ]; then tray=1; shift; fi
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
runtime=$(mktemp -d /tmp/hm-xvfb-XXXXXX)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    for pid in $pids; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$runtime"
}
trap cleanup EXIT INT TERM
# Xvfb picks a free display and tells its number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$runtime/display" 2>/dev/null &
pids="$!"
i=0
while [ ! -s "$runtime/display" ]; do
    i=$((i + 1)); [ $i -gt 100 ] && { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.05
done
DISPLAY=":$(cat "$runtime/display")"
export DISPLAY
export XDG_RUNTIME_DIR="$runtime"
export QT_QPA_PLATFORM=xcb
if [ $tray -eq 1 ]; then
    command -v trayer >/dev/null || { echo "trayer is missing" >&2; exit 1; }
    trayer --edge bottom --align right --widthtype pixel --width 200 \
        --heighttype pixel --height 32 >/dev/null 2>&1 &
    pids="$! $pids"
    i=0
    until xdotool search --classname trayer >/dev/null 2>&1; do
        i=$((i + 1)); [ $i -gt 100 ] && { echo "trayer did not start" >&2; exit 1; }
        sleep 0.05
    done
fi
"$@"

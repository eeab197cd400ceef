#!/usr/bin/env bash
# Runs a 64-bit Windows program under Wine without a display, in a Wine prefix
# of the build's own (made on first use). Used by ctest as the emulator of the
# Windows builds.
set -euo pipefail
prefix=${HM_WINEPREFIX:-${TMPDIR:-/tmp}/hollowmere-wine-$(id -u)}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
export WINELOADER=/usr/lib/wine/wine64
if [ ! -f "$prefix/.hm-ready" ]; then
    mkdir -p "$prefix"
    (
        flock 9
        if [ ! -f "$prefix/.hm-ready" ]; then
            DISPLAY= /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
            # No display: the null driver lets windows exist without one.
            /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
                >/dev/null 2>&1
            /usr/lib/wine/wineserver -w
            touch "$prefix/.hm-ready"
        fi
    ) 9>"$prefix.lock"
fi
exec /usr/lib/wine/wine64 "$@"

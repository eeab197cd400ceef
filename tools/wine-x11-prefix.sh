#!/usr/bin/env bash
# Makes (once) a Wine prefix for showing the Windows build on an X display:
# the X11 driver, Wine's own fonts, and Japanese text linked to IPAGothic.
# Used by run-windows.sh and by the start-up benchmark's X11 runs.
#
#   tools/wine-x11-prefix.sh PREFIX
set -euo pipefail
prefix=${1:?usage: wine-x11-prefix.sh PREFIX}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
export WINELOADER=/usr/lib/wine/wine64
wine=/usr/lib/wine/wine64
[ -f "$prefix/.hm-ready" ] && exit 0
mkdir -p "$prefix"
(
    flock 9
    [ -f "$prefix/.hm-ready" ] && exit 0
    echo "== Making a Wine prefix in $prefix (once)" >&2
    DISPLAY= timeout 180 "$wine" wineboot -i >/dev/null 2>&1 || true
    # Debian's Wine does not look in fonts-wine's folder by itself: the
    # prefix's Fonts folder is where it does look (Tahoma, Marlett's window
    # buttons).
    ln -sf /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/"
    # Wine's UI fonts have no Japanese: link them to IPAGothic, and let the
    # Japanese Windows font names stand for it.
    for face in Tahoma "MS Sans Serif" "Microsoft Sans Serif" "MS Shell Dlg" "MS Shell Dlg 2" \
        "Segoe UI"; do
        DISPLAY= timeout 60 "$wine" reg add \
            'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
            /v "$face" /t REG_MULTI_SZ /d 'ipag.ttf,IPAGothic' /f >/dev/null 2>&1
    done
    for face in "MS UI Gothic" "MS Gothic" "MS PGothic" Meiryo "Meiryo UI" "Yu Gothic" \
        "Yu Gothic UI"; do
        DISPLAY= timeout 60 "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' \
            /v "$face" /d IPAGothic /f >/dev/null 2>&1
    done
    timeout 60 /usr/lib/wine/wineserver -w
    touch "$prefix/.hm-ready"
) 9>"$prefix.lock"

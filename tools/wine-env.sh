# The Wine settings of every Windows run here, in one place. Sourced:
#
#   . tools/wine-env.sh
#   hm_wine_env null|x11 [PREFIX]
#
# exports WINEPREFIX and the rest, and makes the prefix on first use (once,
# also when several runs start together). HM_WINE and HM_WINESERVER name the
# programs to run.
#
#   null  windows without a display (Wine's null driver): the tests' prefix,
#         by default $HM_WINEPREFIX or $TMPDIR/hollowmere-wine-UID
#   x11   the X11 driver, to look at the program on a display: Wine's own
#         fonts, Japanese text linked to IPAGothic; by default
#         $HM_WINEPREFIX_X11 or $TMPDIR/hollowmere-wine-x11-UID
#
# 64-bit only: this machine runs no 32-bit code. No Mono or Gecko: nothing
# here needs .NET or HTML, and their installers would hold up the first run.

HM_WINE=/usr/lib/wine/wine64
HM_WINESERVER=/usr/lib/wine/wineserver

hm_wine_env() {
    hm_wine_driver=$1
    case $hm_wine_driver in
        null) WINEPREFIX=${2:-${HM_WINEPREFIX:-${TMPDIR:-/tmp}/hollowmere-wine-$(id -u)}} ;;
        x11) WINEPREFIX=${2:-${HM_WINEPREFIX_X11:-${TMPDIR:-/tmp}/hollowmere-wine-x11-$(id -u)}} ;;
        *) echo "hm_wine_env: no driver $hm_wine_driver (null or x11)" >&2; return 2 ;;
    esac
    WINEDEBUG=-all
    WINEDLLOVERRIDES="mscoree,mshtml="
    WINEARCH=win64
    WINELOADER=$HM_WINE
    export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES WINEARCH WINELOADER
    [ -f "$WINEPREFIX/.hm-ready" ] && return 0
    mkdir -p "$WINEPREFIX"
    (
        flock 9
        [ -f "$WINEPREFIX/.hm-ready" ] && exit 0
        echo "== Making a Wine prefix in $WINEPREFIX (once)" >&2
        DISPLAY= timeout 180 "$HM_WINE" wineboot -i >/dev/null 2>&1 || true
        hm_wine_prefix_$hm_wine_driver
        timeout 60 "$HM_WINESERVER" -w
        touch "$WINEPREFIX/.hm-ready"
    ) 9>"$WINEPREFIX.lock"
}

# Windows may exist without a display.
hm_wine_prefix_null() {
    DISPLAY= timeout 60 "$HM_WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
        >/dev/null 2>&1
}

hm_wine_prefix_x11() {
    # Debian's Wine does not look in fonts-wine's folder by itself: the
    # prefix's Fonts folder is where it does look (Tahoma, Marlett's window
    # buttons).
    ln -sf /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    # Wine's UI fonts have no Japanese: link them to IPAGothic, and let the
    # Japanese Windows font names stand for it.
    for hm_wine_face in Tahoma "MS Sans Serif" "Microsoft Sans Serif" "MS Shell Dlg" \
        "MS Shell Dlg 2" "Segoe UI"; do
        DISPLAY= timeout 60 "$HM_WINE" reg add \
            'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
            /v "$hm_wine_face" /t REG_MULTI_SZ /d 'ipag.ttf,IPAGothic' /f >/dev/null 2>&1
    done
    for hm_wine_face in "MS UI Gothic" "MS Gothic" "MS PGothic" Meiryo "Meiryo UI" "Yu Gothic" \
        "Yu Gothic UI"; do
        DISPLAY= timeout 60 "$HM_WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' \
            /v "$hm_wine_face" /d IPAGothic /f >/dev/null 2>&1
    done
}

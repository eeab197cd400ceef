#!/bin/sh
# Checks the Linux packages as a distribution would: lintian, the AppStream
# and desktop-entry validators, the control fields, and each package's files
# and modes against a table (deb-files.txt, tgz-files.txt beside this
# script; a line with SIZE stands for one line per icon size of
# resources/icon/sizes.txt). Usage:
#   check-packages.sh hollowmere_V_ARCH.deb hollowmere-V-linux-M.tar.gz
set -eu
deb=$1
tgz=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/hm-package-XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# "mode path" for each entry, links with their target, in a stable order.
listing() {
    awk '{ path = $6; for (i = 7; i <= NF; i++) path = path " " $i; print $1, path }' |
        sed 's|^\([^ ]*\) \./|\1 /|; s|/$||' | LC_ALL=C sort
}
# A table with its SIZE lines written out, in the listing's order.
expected() {
    sizes=$(sed '/^#/d' "$here/../../resources/icon/sizes.txt")
    while IFS= read -r line; do
        case $line in
            *SIZE*) for size in $sizes; do echo "$line" | sed "s/SIZE/$size/g"; done ;;
            *) echo "$line" ;;
        esac
    done <"$1" | LC_ALL=C sort
}

echo "== lintian"
# Errors and warnings fail; notes are shown.
lintian --fail-on error,warning --info "$deb" >"$work/lintian" 2>&1 || fail "lintian reports errors or warnings"
grep -v 'root privileges' "$work/lintian" || true

echo "== control"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = hollowmere ] || fail "Package is $(field Package)"
[ "$(field Section)" = utils ] || fail "Section is $(field Section)"
case "$(field Depends)" in *libqt6widgets6*libxcb1*) ;; *) fail "Depends: $(field Depends)" ;; esac
case "$(field Recommends)" in *xdg-utils*fonts-ipafont-gothic*) ;; *) fail "Recommends: $(field Recommends)" ;; esac
version=$(field Version)
arch=$(field Architecture)
[ "$(basename "$deb")" = "hollowmere_${version}_$arch.deb" ] || fail "file name $(basename "$deb")"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles >"$work/conffiles"
[ "$(cat "$work/conffiles")" = /etc/hollowmere/command.ini ] || fail "conffiles: $(cat "$work/conffiles")"

echo "== files"
dpkg-deb --fsys-tarfile "$deb" | tar -tvf - | listing >"$work/deb-files"
expected "$here/deb-files.txt" >"$work/deb-expected"
diff -u "$work/deb-expected" "$work/deb-files" || fail "the package's files differ"
top=hollowmere-$version-linux-$(uname -m)
[ "$(basename "$tgz")" = "$top.tar.gz" ] || fail "archive name $(basename "$tgz")"
tar -tvzf "$tgz" | listing | sed "s|^\([^ ]*\) $top|\1 TOP|" >"$work/tgz-files"
expected "$here/tgz-files.txt" >"$work/tgz-expected"
diff -u "$work/tgz-expected" "$work/tgz-files" || fail "the archive's files differ"

echo "== validators"
mkdir -p "$work/root"
dpkg-deb -x "$deb" "$work/root"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/"*.metainfo.xml || fail "AppStream data"
desktop-file-validate "$work/root/usr/share/applications/hollowmere.desktop" || fail "desktop entry"
for page in hollowmere hollowmere-ini; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$work/root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "man page $page: $warnings"
done

[ $failed -eq 0 ] || exit 1
echo "packages: checked"

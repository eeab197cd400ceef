#!/bin/sh
# Installs the Debian package on this machine for real, checks the installed
# program from outside, then removes and purges it; and runs the portable
# archive from a folder of its own. It changes the machine, so it runs only
# when CI=true (CI's throwaway machine) or HM_TEST_INSTALL=1, as root;
# otherwise it says it is skipped.
# Usage: install-test.sh hollowmere_V_ARCH.deb hollowmere-V-linux-M.tar.gz
set -eu
deb=$(realpath "$1")
tgz=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
root=$here/../..
if [ "${CI:-}" != true ] && [ "${HM_TEST_INSTALL:-}" != 1 ]; then
    echo "install test: skipped (set HM_TEST_INSTALL=1 to install the package on this machine)"
    exit 0
fi
[ "$(id -u)" -eq 0 ] || { echo "install test: needs root" >&2; exit 1; }
work=$(mktemp -d /tmp/hm-install-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# No catalogue of the user's own unless a check makes one.
XDG_CONFIG_HOME=$work/no-config
export XDG_CONFIG_HOME

# The catalogue the tests write, and the menu the program must show for it.
cat >"$work/command.ini" <<'INI'
[Edited_by the admin]
/srv/shared_files=共有 & more
INI
expected='[["Edited_by the admin", ["共有 & more - /srv/shared_files"]]]'

# What the program shows of its catalogue, read from outside: its tray menu,
# as a StatusNotifierItem panel reads it, on a private X display and bus;
# then the themed icon it names for the panel.
shows() {  # shows <program>
    XDG_RUNTIME_DIR=$work "$root/tools/with-xvfb.sh" dbus-run-session -- sh -c '
        /usr/bin/python3 "$1/tests/ui/qt/fake_sni_watcher.py" & watcher=$!
        "$2" >"$3/program.log" 2>&1 & program=$!
        /usr/bin/python3 "$1/tests/e2e/tray_menu.py" 20 &&
            /usr/bin/python3 "$1/tests/e2e/tray_menu.py" --icon 5 >"$3/icon"
        status=$?
        kill $program $watcher; exit $status' sh "$root" "$1" "$work" ||
        { echo "the program said:" >&2; cat "$work/program.log" >&2; return 1; }
}

echo "== install"
# From a clean slate: a package left by an earlier run keeps its edited
# catalogue through a new install, as dpkg keeps edited conffiles.
if dpkg-query -W hollowmere >/dev/null 2>&1; then
    apt-get purge -y -qq hollowmere >"$work/apt.log" 2>&1 || fail "purging an earlier install"
fi
apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get install"; }
dpkg-query -W -f='${Status}\n' hollowmere | grep -q 'install ok installed' || fail "not installed"
[ "$(readlink /usr/libexec/hollowmere/ini)" = /etc/hollowmere ] || fail "ini is no link to /etc"
cmp -s "$root/examples/ini/command.ini" /etc/hollowmere/command.ini || fail "no example catalogue"
cp "$work/command.ini" /etc/hollowmere/command.ini
/usr/bin/hollowmere-ini >"$work/checker" || fail "hollowmere-ini exit status $?"
grep -q '共有 & more - /srv/shared_files' "$work/checker" || fail "hollowmere-ini: $(cat "$work/checker")"
grep -qx 'FILE /usr/libexec/hollowmere/ini/command.ini -> /etc/hollowmere/command.ini' \
    "$work/checker" || fail "hollowmere-ini names another file: $(cat "$work/checker")"
menu=$(shows /usr/bin/hollowmere) || fail "the installed program shows no menu"
[ "$menu" = "$expected" ] || fail "the installed program shows $menu"
[ "$(cat "$work/icon")" = '["hollowmere", "/usr/share/icons"]' ] ||
    fail "the installed program names its icon as $(cat "$work/icon")"
echo "installed: the program shows /etc/hollowmere/command.ini"

echo "== a catalogue of the user's own"
mkdir -p "$work/config/hollowmere"
cat >"$work/config/hollowmere/command.ini" <<'INI'
[Own]
/home/me=私の
INI
XDG_CONFIG_HOME=$work/config /usr/bin/hollowmere-ini >"$work/own" || fail "hollowmere-ini exit status $?"
[ "$(head -2 "$work/own")" = "FILE $work/config/hollowmere/command.ini
  your own catalogue, read in place of the installed one" ] ||
    fail "hollowmere-ini with a catalogue of the user's: $(cat "$work/own")"
menu=$(XDG_CONFIG_HOME=$work/config && shows /usr/bin/hollowmere) ||
    fail "the installed program shows no menu with a catalogue of the user's"
[ "$menu" = '[["Own", ["私の - /home/me"]]]' ] ||
    fail "with a catalogue of the user's, the installed program shows $menu"
echo "installed: a catalogue of the user's own wins over /etc/hollowmere/command.ini"

echo "== remove"
apt-get remove -y -qq hollowmere >"$work/apt.log" 2>&1 || fail "apt-get remove"
cmp -s "$work/command.ini" /etc/hollowmere/command.ini || fail "remove lost the edited catalogue"
[ ! -e /usr/libexec/hollowmere ] || fail "remove left /usr/libexec/hollowmere"
echo "removed: the edited catalogue stays"

echo "== purge"
apt-get purge -y -qq hollowmere >"$work/apt.log" 2>&1 || fail "apt-get purge"
# Every file and link of the package goes, and its own folders; folders that
# other packages share (the icon theme's, for one) may stay.
dpkg-deb --fsys-tarfile "$deb" | tar -tvf - | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\.||' >"$work/paths"
while read -r path; do
    [ ! -e "$path" ] && [ ! -L "$path" ] || fail "purge left $path"
done <"$work/paths"
[ ! -e /usr/libexec/hollowmere ] || fail "purge left /usr/libexec/hollowmere"
[ ! -e /usr/share/doc/hollowmere ] || fail "purge left /usr/share/doc/hollowmere"
[ ! -e /etc/hollowmere ] || fail "purge left /etc/hollowmere"
dpkg-query -W hollowmere >/dev/null 2>&1 && fail "dpkg still knows the package"
echo "purged: nothing of the package is left"

echo "== portable archive"
mkdir "$work/unpacked"
tar -xzf "$tgz" -C "$work/unpacked"
folder=$(echo "$work/unpacked"/hollowmere-*)
cp "$work/command.ini" "$folder/ini/command.ini"
# Beside it, whatever the user has of their own.
XDG_CONFIG_HOME=$work/config "$folder/hollowmere-ini" | grep -q '共有 & more - /srv/shared_files' ||
    fail "portable hollowmere-ini"
menu=$(XDG_CONFIG_HOME=$work/config && shows "$folder/hollowmere") ||
    fail "the portable program shows no menu"
[ "$menu" = "$expected" ] || fail "the portable program shows $menu"
[ "$(cat "$work/icon")" = '["", ""]' ] ||
    fail "the portable program names a themed icon: $(cat "$work/icon")"
echo "portable: the program shows the catalogue beside it"

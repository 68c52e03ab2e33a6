#!/usr/bin/env bash
# Builds Velmora's Debian package and checks it as a user's machine would take it: lintian finds
# no error, the desktop entry and the AppStream metainfo are valid, `apt-get install ./….deb`
# installs it, the installed programs answer, the udev rule and the modules-load entry are in
# place, and after removal and purge none of its files remain.
#
#   scripts/check-package.sh        as root (CI); installs and purges the package named velmora
#
# One command a line under `set -e`, so that any failing step fails the check.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() { echo "check-package: $*" >&2; exit 1; }

# The package of the app preset.
cmake --preset app
cmake --build --preset app
rm -f build/app/velmora_*.deb
cpack --preset app
debs=(build/app/velmora_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one package in build/app, found: ${debs[*]}"
deb=$(realpath "${debs[0]}")
echo "check-package: $deb"

# Lintian: no error (its warnings are shown too).
lintian --fail-on error --tag-display-limit 0 "$deb"

# The desktop entry and the metainfo, as the package holds them.
contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$deb" "$contents"
desktop-file-validate "$contents/usr/share/applications/com.user.Velmora.desktop"
appstreamcli validate --no-net "$contents/usr/share/metainfo/com.user.Velmora.metainfo.xml"

# A package left by an earlier, failed run would hide what this one installs.
if dpkg-query -W -f='${db:Status-Status}' velmora 2>/dev/null | grep -qv '^not-installed$'; then
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq velmora
fi

# Installed as a user installs it.
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb"
trap 'rm -rf "$contents" "$contents.files"' EXIT
dpkg-query -L velmora >"$contents.files"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/velmora --version
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/velmora-sim --help >/dev/null
/usr/bin/velmora-sim --version
# The installed simulator finds the installed hidutil stand-in beside it.
simulated=$(VELMORA_HID_STATE="$contents/hid-state.json" /usr/bin/velmora-sim --caps-remapped t:a)
grep -q "^HIDUtil: Cleared HID remapping" <<<"$simulated" || fail "velmora-sim ran no hidutil: $simulated"
cmp packaging/linux/70-velmora.rules /usr/lib/udev/rules.d/70-velmora.rules
grep -qx uinput /usr/lib/modules-load.d/velmora.conf
desktop-file-validate /usr/share/applications/com.user.Velmora.desktop
test -s /usr/share/icons/hicolor/scalable/apps/com.user.Velmora.svg
test -s /usr/share/icons/hicolor/48x48/apps/com.user.Velmora.png
test -s /usr/share/man/man1/velmora.1.gz

# Removed, then purged: nothing of it remains.
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq velmora
test ! -e /usr/bin/velmora
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq velmora
if dpkg-query -W -f='${db:Status-Status}' velmora 2>/dev/null | grep -qv '^not-installed$'; then
  fail "dpkg still knows the package after its purge"
fi
left=()
while read -r path; do
  if [ "$path" = /. ] || { [ ! -e "$path" ] && [ ! -L "$path" ]; }; then
    continue
  fi
  # A folder that another package holds too (/usr/share/man/man1) rightly stays.
  if [ -d "$path" ] && [ ! -L "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1; then
    continue
  fi
  left+=("$path")
done <"$contents.files"
[ ${#left[@]} -eq 0 ] || fail "left after the purge: ${left[*]}"
echo "check-package: built, linted, installed, run, removed and purged cleanly"

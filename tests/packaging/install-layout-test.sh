#!/usr/bin/env bash
# What `cmake --install` puts where, into a fresh prefix: the programs, the desktop entry (valid,
# named by the application's id, starting the installed program, its icon in the hicolor theme at
# every size), valid AppStream metainfo for that entry, the manual pages, the udev rule and the
# modules-load entry.
#
#   install-layout-test.sh CMAKE BUILD_DIR SOURCE_DIR
set -euo pipefail
cmake=$1
build=$2
source=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$cmake" --install "$build" --prefix "$work/usr" >"$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install failed"; }
prefix=$work/usr
id=com.user.Velmora

for program in velmora velmora-sim velmora-hidutil; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
  [ -s "$prefix/share/man/man1/$program.1.gz" ] || fail "no manual page for $program"
  gzip -t "$prefix/share/man/man1/$program.1.gz" || fail "$program.1.gz is no gzip file"
done
# The installed programs answer from their new place.
"$prefix/bin/velmora" --version | grep -q "^velmora " || fail "the installed velmora does not run"

entry=$prefix/share/applications/$id.desktop
[ -f "$entry" ] || fail "no desktop entry $id.desktop"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
grep -qx "Exec=velmora" "$entry" || fail "the desktop entry does not start velmora"
grep -qx "Icon=$id" "$entry" || fail "the desktop entry's icon is not $id"
[ -s "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
for size in 16 22 24 32 48 64 128 256 512; do
  png=$prefix/share/icons/hicolor/${size}x$size/apps/$id.png
  [ -s "$png" ] || fail "no ${size}x$size icon"
  # The PNG's own size, from its header (width and height at bytes 16 to 23).
  read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
                           awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }')
  [ "$width $height" = "$size $size" ] || fail "the ${size}x$size icon is ${width}x$height"
done

metainfo=$prefix/share/metainfo/$id.metainfo.xml
[ -f "$metainfo" ] || fail "no metainfo $id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "the metainfo is not valid"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not name the desktop entry"
if grep -q '@[A-Z_]*@' "$metainfo"; then
  fail "the metainfo keeps an unset @VARIABLE@"
fi

cmp "$source/packaging/linux/70-velmora.rules" "$prefix/lib/udev/rules.d/70-velmora.rules" ||
  fail "the udev rule is not in lib/udev/rules.d"
[ "$(cat "$prefix/lib/modules-load.d/velmora.conf")" = uinput ] ||
  fail "lib/modules-load.d/velmora.conf does not load uinput"
[ -s "$prefix/share/doc/velmora/copyright" ] || fail "no copyright file"
echo "PASS"

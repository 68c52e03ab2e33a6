#!/usr/bin/env bash
# The Debian package's maintainer scripts: on install they load uinput (a module that cannot load
# fails nothing), and where udev runs (/run/udev) they have it reload its rules and apply them to
# the input and misc devices; removal and purge reload the rules again; without the tools at all
# (a minimal container) every step still succeeds. udevadm and modprobe are stand-ins that log
# their arguments.
set -euo pipefail
postinst=$1
postrm=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; echo "--- calls:"; cat "$work/calls.txt" 2>/dev/null || true; exit 1; }

mkdir -p "$work/bin" "$work/empty"
for tool in udevadm modprobe; do
  cat >"$work/bin/$tool" <<TOOL
#!/bin/sh
echo "$tool \$*" >>"$work/calls.txt"
[ ! -e "$work/tools-fail" ]
TOOL
  chmod +x "$work/bin/$tool"
done
# The scripts run under /bin/sh, as dpkg runs them, with the stand-ins first on PATH.
run() { # run SCRIPT ARGUMENT...
  rm -f "$work/calls.txt"
  PATH="$work/bin:/usr/bin:/bin" /bin/sh "$@"
}

udev_calls=""
if [ -d /run/udev ]; then
  udev_calls="udevadm control --reload-rules
udevadm trigger --action=change --subsystem-match=input --subsystem-match=misc"
fi
expected_install=$(printf '%s\n%s' "$udev_calls" "modprobe uinput" | sed '/^$/d')

run "$postinst" configure || fail "postinst configure failed"
[ "$(cat "$work/calls.txt")" = "$expected_install" ] || fail "postinst ran other tools"

# Tools that fail (no module for this kernel, udev refusing) do not fail the install.
touch "$work/tools-fail"
run "$postinst" configure || fail "postinst failed when its tools failed"
rm "$work/tools-fail"

# Other actions (a failed upgrade's abort) run nothing.
run "$postinst" abort-upgrade || fail "postinst abort-upgrade failed"
[ ! -e "$work/calls.txt" ] || fail "postinst abort-upgrade ran $(cat "$work/calls.txt")"

for action in remove purge; do
  run "$postrm" "$action" || fail "postrm $action failed"
  [ "$(cat "$work/calls.txt" 2>/dev/null)" = "$udev_calls" ] || fail "postrm $action ran other tools"
done
run "$postrm" upgrade || fail "postrm upgrade failed"
[ ! -e "$work/calls.txt" ] || fail "postrm upgrade ran $(cat "$work/calls.txt")"

# Without udevadm or modprobe anywhere on PATH, nothing fails.
PATH="$work/empty" /bin/sh "$postinst" configure || fail "postinst failed without the tools"
PATH="$work/empty" /bin/sh "$postrm" purge || fail "postrm failed without the tools"
[ ! -e "$work/calls.txt" ] || fail "a tool ran that is not on PATH"
echo "PASS"

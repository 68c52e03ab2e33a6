#!/usr/bin/env bash
# The set-up of the device session's access: with udev it installs the rule and the module
# setting, loads uinput, has udev apply the rule and takes back the access nothing grants any
# more; without udev it says so and changes nothing; --remove takes it all away, with udev or
# without. udevadm, modprobe and setfacl are stand-ins that log their arguments (udevadm answers
# `info` from a file per node), and a folder stands in for / .
set -euo pipefail
installer=$1
rule=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; echo "--- output:"; cat "$work/out.txt" 2>/dev/null || true; exit 1; }

mkdir -p "$work/bin" "$work/props"
for tool in udevadm modprobe setfacl; do
  cat >"$work/bin/$tool" <<TOOL
#!/bin/sh
echo "$tool \$*" >>"$work/calls.txt"
if [ "$tool \$1" = "udevadm info" ]; then
  for argument; do node=\${argument#--name=}; done
  cat "$work/props/\${node##*/}" 2>/dev/null
fi
[ "$tool \$*" != "modprobe uinput" ] || [ ! -e "$work/no-module" ]
TOOL
  chmod +x "$work/bin/$tool"
done
export PATH="$work/bin:$PATH" VELMORA_SETUP_ROOT="$work/root"
mkdir -p "$work/root"
calls() { grep -v '^udevadm info' "$work/calls.txt" || true; }
cleared() { grep '^setfacl' "$work/calls.txt" | sed "s|setfacl --remove-all $work/root||" || true; }

# The devices udev knows: a keyboard, a media-key receiver, a mouse, a game pad (which systemd's
# own rules give the seat), and uinput.
props() { # node tags properties...
  local node=$1 tags=$2; shift 2
  printf '%s\n' "$@" "CURRENT_TAGS=$tags" >"$work/props/$node"
}
seat_devices() { # the tags the keyboard and uinput get
  props event0 "$1" ID_INPUT=1 ID_INPUT_KEY=1 ID_INPUT_KEYBOARD=1
  props event1 ":seat:" ID_INPUT=1 ID_INPUT_KEY=1
  props event2 ":seat:" ID_INPUT=1 ID_INPUT_MOUSE=1
  props event3 ":seat:uaccess:" ID_INPUT=1 ID_INPUT_KEY=1 ID_INPUT_JOYSTICK=1
  props uinput "$1"
}
mkdir -p "$work/root/dev/input"
for node in input/event0 input/event1 input/event2 input/event3 uinput; do
  touch "$work/root/dev/$node"
done

# No udev running (no /run/udev): nothing is installed and the set-up goes on.
"$installer" >"$work/out.txt" || fail "the installer failed without udev"
grep -q "no udev here" "$work/out.txt" || fail "it did not say that there is no udev"
[ ! -e "$work/root/etc" ] || fail "it installed something without udev"
[ ! -e "$work/calls.txt" ] || fail "it ran a tool without udev"

# With udev. The media-key receiver, granted by an older and wider rule, loses its ACL.
mkdir -p "$work/root/run/udev"
seat_devices ":seat:uaccess:"
"$installer" >"$work/out.txt" || fail "the installer failed"
cmp -s "$rule" "$work/root/etc/udev/rules.d/70-velmora.rules" || fail "the rule is not installed"
[ "$(stat -c %a "$work/root/etc/udev/rules.d/70-velmora.rules")" = 644 ] || fail "rule mode"
[ "$(cat "$work/root/etc/modules-load.d/velmora.conf")" = uinput ] ||
  fail "uinput does not load at boot"
expected="modprobe uinput
udevadm control --reload-rules
udevadm trigger --action=change --subsystem-match=input --subsystem-match=misc
udevadm settle
setfacl --remove-all $work/root/dev/input/event1"
[ "$(calls)" = "$expected" ] || fail "tools run: $(calls)"
grep -q "read every keystroke" "$work/out.txt" || fail "it did not say what it grants"
grep -q "every process of that user" "$work/out.txt" || fail "it did not say to whom"
grep -q "only while it is active" "$work/out.txt" || fail "it did not say for how long"
grep -q "game pads and joysticks" "$work/out.txt" || fail "it did not say what it leaves out"
grep -q "both Shift keys and press Escape" "$work/out.txt" || fail "it did not name the way out"

# A module that cannot be loaded now is said, and the rest goes on.
touch "$work/no-module"
rm "$work/calls.txt"
"$installer" >"$work/out.txt" || fail "the installer failed when uinput would not load"
grep -q "could not be loaded now" "$work/out.txt" || fail "the module's failure was not said"
grep -q "udevadm trigger" "$work/calls.txt" || fail "udev did not apply the rule"

# Removal: udev applies the rules again, and the ACLs nothing tags for uaccess any more go.
rm "$work/calls.txt"
seat_devices ":seat:"
"$installer" --remove >"$work/out.txt" || fail "the removal failed"
[ ! -e "$work/root/etc/udev/rules.d/70-velmora.rules" ] || fail "the rule is still there"
[ ! -e "$work/root/etc/modules-load.d/velmora.conf" ] || fail "the module setting is still there"
expected="udevadm control --reload-rules
udevadm trigger --action=change --subsystem-match=input --subsystem-match=misc
udevadm settle"
[ "$(calls | grep -v '^setfacl')" = "$expected" ] || fail "removal's tools: $(calls)"
[ "$(cleared)" = "$(printf '%s\n' /dev/input/event0 /dev/input/event1 /dev/uinput)" ] ||
  fail "access taken back on: $(cleared)"
grep -q "removed .*70-velmora.rules" "$work/out.txt" || fail "it did not say what it removed"
grep -q "took back the access already granted on 3 device" "$work/out.txt" ||
  fail "it did not say that it took the access back"

# Removal where udev does not run: the files go all the same, and it says so.
rm -rf "$work/root/run/udev" "$work/calls.txt"
seat_devices ":seat:uaccess:"
"$installer" >/dev/null # (no udev: installs nothing)
mkdir -p "$work/root/etc/udev/rules.d" "$work/root/etc/modules-load.d"
cp "$rule" "$work/root/etc/udev/rules.d/70-velmora.rules"
echo uinput >"$work/root/etc/modules-load.d/velmora.conf"
"$installer" --remove >"$work/out.txt" || fail "the removal without udev failed"
[ ! -e "$work/root/etc/udev/rules.d/70-velmora.rules" ] || fail "without udev the rule stays"
[ ! -e "$work/root/etc/modules-load.d/velmora.conf" ] || fail "without udev the module setting stays"
grep -q "removed .*70-velmora.rules .*velmora.conf" "$work/out.txt" ||
  fail "it did not say what it removed"
grep -q "not installed" "$work/out.txt" && fail "it said 'not installed' after removing the rule"
grep -q "udev is not running" "$work/out.txt" || fail "it did not say that udev does not run"
[ ! -e "$work/calls.txt" ] || fail "it ran a tool without udev: $(cat "$work/calls.txt")"

# Nothing to remove.
"$installer" --remove >"$work/out.txt" || fail "the removal of nothing failed"
grep -q "was not installed: nothing to remove" "$work/out.txt" || fail "it did not say so"

# Without setfacl the ACLs cannot be cleared now: it says when the access ends instead.
mkdir -p "$work/root/run/udev" "$work/bare"
for tool in bash sh dirname readlink id grep rm mkdir install tee cat; do
  ln -s "$(command -v "$tool")" "$work/bare/$tool"
done
cp "$work/bin/udevadm" "$work/bin/modprobe" "$work/bare/"
PATH="$work/bare" "$installer" --remove >"$work/out.txt" || fail "the removal without setfacl failed"
grep -q "setfacl (package acl) is not installed" "$work/out.txt" || fail "no word about setfacl"

"$installer" --bogus >"$work/out.txt" 2>&1 && fail "an unknown option was accepted"
echo "PASS"

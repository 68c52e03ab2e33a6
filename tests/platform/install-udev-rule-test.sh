#!/usr/bin/env bash
# The set-up of the device session's access: with udev it installs the rule and the module
# setting, loads uinput and has udev apply the rule; without udev it says so and changes nothing;
# --remove takes it away. udevadm and modprobe are stand-ins that log their arguments, and a
# folder stands in for /.
set -euo pipefail
installer=$1
rule=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; echo "--- output:"; cat "$work/out.txt" 2>/dev/null || true; exit 1; }

mkdir -p "$work/bin"
for tool in udevadm modprobe; do
  cat >"$work/bin/$tool" <<TOOL
#!/bin/sh
echo "$tool \$*" >>"$work/calls.txt"
[ "$tool \$*" != "modprobe uinput" ] || [ ! -e "$work/no-module" ]
TOOL
  chmod +x "$work/bin/$tool"
done
export PATH="$work/bin:$PATH" VELMORA_SETUP_ROOT="$work/root"
mkdir -p "$work/root"

# No udev running (no /run/udev): nothing is installed and the set-up goes on.
"$installer" >"$work/out.txt" || fail "the installer failed without udev"
grep -q "no udev here" "$work/out.txt" || fail "it did not say that there is no udev"
[ ! -e "$work/root/etc" ] || fail "it installed something without udev"
[ ! -e "$work/calls.txt" ] || fail "it ran a tool without udev"

# With udev.
mkdir -p "$work/root/run/udev"
"$installer" >"$work/out.txt" || fail "the installer failed"
cmp -s "$rule" "$work/root/etc/udev/rules.d/70-velmora.rules" || fail "the rule is not installed"
[ "$(stat -c %a "$work/root/etc/udev/rules.d/70-velmora.rules")" = 644 ] || fail "rule mode"
[ "$(cat "$work/root/etc/modules-load.d/velmora.conf")" = uinput ] ||
  fail "uinput does not load at boot"
expected="modprobe uinput
udevadm control --reload-rules
udevadm trigger --action=change --subsystem-match=input --subsystem-match=misc
udevadm settle"
[ "$(cat "$work/calls.txt")" = "$expected" ] || fail "tools run: $(cat "$work/calls.txt")"
grep -q "read every keystroke" "$work/out.txt" || fail "it did not say what it grants"
grep -q "both Shift keys and press Escape" "$work/out.txt" || fail "it did not name the way out"

# A module that cannot be loaded now is said, and the rest goes on.
touch "$work/no-module"
rm "$work/calls.txt"
"$installer" >"$work/out.txt" || fail "the installer failed when uinput would not load"
grep -q "could not be loaded now" "$work/out.txt" || fail "the module's failure was not said"
grep -q "udevadm trigger" "$work/calls.txt" || fail "udev did not apply the rule"

# Removal.
rm "$work/calls.txt"
"$installer" --remove >"$work/out.txt" || fail "the removal failed"
[ ! -e "$work/root/etc/udev/rules.d/70-velmora.rules" ] || fail "the rule is still there"
[ ! -e "$work/root/etc/modules-load.d/velmora.conf" ] || fail "the module setting is still there"
[ "$(cat "$work/calls.txt")" = "udevadm control --reload-rules" ] || fail "removal's tools"

"$installer" --bogus >"$work/out.txt" 2>&1 && fail "an unknown option was accepted"
echo "PASS"

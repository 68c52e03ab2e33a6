#!/usr/bin/env bash
# Gives the user at this seat what Velmora's device session needs: installs the udev rule that
# grants read access to the keyboards and write access to /dev/uinput, loads the uinput module now
# and at every boot, and has udev apply the rule to the devices present. Where there is no udev
# (a container), it says so and changes nothing.
#
#   scripts/install-udev-rule.sh           install (as root, or it asks sudo)
#   scripts/install-udev-rule.sh --remove  take the rule and the module setting away again
#
# VELMORA_SETUP_ROOT (tests only) is a folder that stands in for / .
set -euo pipefail

here=$(dirname "$(readlink -f "$0")")
rule=$here/../packaging/linux/70-velmora.rules
root=${VELMORA_SETUP_ROOT:-}
rules_dir=$root/etc/udev/rules.d
modules_dir=$root/etc/modules-load.d
installed_rule=$rules_dir/70-velmora.rules
installed_modules=$modules_dir/velmora.conf

remove=no
for argument in "$@"; do
  case $argument in
    --remove) remove=yes ;;
    *) echo "usage: scripts/install-udev-rule.sh [--remove]" >&2; exit 2 ;;
  esac
done

as_root() {
  if [ "$(id -u)" -eq 0 ] || [ -n "$root" ]; then "$@"; else sudo "$@"; fi
}

if ! command -v udevadm >/dev/null 2>&1 || [ ! -d "$root/run/udev" ]; then
  echo "Velmora: no udev here (a container?): the keyboard access rule is not installed." \
       "The simulated session (velmora --simulated) needs none."
  exit 0
fi

if [ "$remove" = yes ]; then
  as_root rm -f "$installed_rule" "$installed_modules"
  as_root udevadm control --reload-rules
  echo "Velmora: the keyboard access rule is removed; access ends with the devices' next change" \
       "or the next login."
  exit 0
fi

as_root mkdir -p "$rules_dir" "$modules_dir"
as_root install -m 0644 "$rule" "$installed_rule"
echo uinput | as_root tee "$installed_modules" >/dev/null
if ! as_root modprobe uinput; then
  echo "Velmora: the uinput module could not be loaded now; it loads at the next boot."
fi
as_root udevadm control --reload-rules
as_root udevadm trigger --action=change --subsystem-match=input --subsystem-match=misc
as_root udevadm settle || true

cat <<TEXT
Velmora: installed $installed_rule and $installed_modules.
It grants the user logged in at this seat, while logged in:
  - read access to every keyboard and media-key device:
    any program of that user can read every keystroke;
  - write access to /dev/uinput: any program of that user can type.
Velmora then remaps every keyboard. To end interception from the keyboard at any time,
hold both Shift keys and press Escape.
To take the rule away: scripts/install-udev-rule.sh --remove
TEXT

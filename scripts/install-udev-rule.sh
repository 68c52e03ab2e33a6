#!/usr/bin/env bash
# Gives the user at this seat what Velmora's device session needs: installs the udev rule that
# grants read and write access to the keyboards' event nodes and to /dev/uinput, loads the uinput
# module now and at every boot, and has udev apply the rule to the devices present. Where there is
# no udev (a container), it says so and changes nothing.
#
#   scripts/install-udev-rule.sh           install (as root, or it asks sudo)
#   scripts/install-udev-rule.sh --remove  take the rule, the module setting and the access away
#
# udev's uaccess tag never takes an ACL back by itself once a rule stops tagging a node, so both
# installing (a narrower rule over an older one) and removing clear the ACL of every node the rule
# could have granted that nothing tags for uaccess any more.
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

udev_runs() {
  command -v udevadm >/dev/null 2>&1 && [ -d "$root/run/udev" ]
}

# The nodes the rule grants now or granted in an earlier, wider form: keyboards, devices with
# keys, uinput; an ACL stays on them only where udev still tags them for uaccess.
take_back_untagged_access() {
  local node properties tags cleared=0
  if ! command -v setfacl >/dev/null 2>&1; then
    echo "Velmora: setfacl (package acl) is not installed: access already granted on devices" \
         "present ends when each is plugged in again, or at the next boot."
    return 0
  fi
  for node in "$root"/dev/input/event* "$root"/dev/uinput; do
    [ -e "$node" ] || continue
    properties=$(udevadm info --query=property --name="$node" 2>/dev/null || true)
    if [ "${node##*/}" != uinput ] &&
       ! grep -Eq '^ID_INPUT_(KEY|KEYBOARD)=1$' <<<"$properties"; then
      continue
    fi
    # The tags udev sets now (CURRENT_TAGS; udev before systemd 247 knew only TAGS).
    tags=$(grep -E '^CURRENT_TAGS=' <<<"$properties" || grep -E '^TAGS=' <<<"$properties" || true)
    if [[ $tags == *:uaccess:* ]]; then
      continue # logind keeps this one's ACL for the seat, by another rule
    fi
    as_root setfacl --remove-all "$node" && cleared=$((cleared + 1))
  done
  if [ "$cleared" -gt 0 ]; then
    echo "Velmora: took back the access already granted on $cleared device node(s)."
  fi
}

apply_rules_now() {
  as_root udevadm control --reload-rules
  as_root udevadm trigger --action=change --subsystem-match=input --subsystem-match=misc
  as_root udevadm settle || true
  take_back_untagged_access
}

# Without sudo (Debian's installer leaves it out where a root password was set) the whole script
# runs again as root through su, which asks for that password once; without udev, installing
# changes nothing and needs no root.
if [ "$(id -u)" -ne 0 ] && [ -z "$root" ] && ! command -v sudo >/dev/null 2>&1 &&
   { [ "$remove" = yes ] || udev_runs; }; then
  echo "sudo is not installed: su asks for root's password." >&2
  exec su -c '"$0" "$@"' -- root "$(readlink -f "$0")" "$@"
fi

if [ "$remove" = yes ]; then
  removed=()
  for file in "$installed_rule" "$installed_modules"; do
    if [ -e "$file" ] || [ -L "$file" ]; then
      as_root rm -f "$file"
      removed+=("$file")
    fi
  done
  if [ ${#removed[@]} -eq 0 ]; then
    echo "Velmora: the keyboard access rule was not installed: nothing to remove."
  else
    echo "Velmora: removed ${removed[*]}."
  fi
  if udev_runs; then
    apply_rules_now
    echo "Velmora: udev applied the rules again: the keyboards and /dev/uinput are no longer" \
         "granted to the user at the seat."
  else
    echo "Velmora: udev is not running here, so there was no access to take back now; without" \
         "the rule, none is granted when it runs."
  fi
  exit 0
fi

if ! udev_runs; then
  echo "Velmora: no udev here (a container?): the keyboard access rule is not installed." \
       "The simulated session (velmora --simulated) needs none."
  exit 0
fi

as_root mkdir -p "$rules_dir" "$modules_dir"
as_root install -m 0644 "$rule" "$installed_rule"
echo uinput | as_root tee "$installed_modules" >/dev/null
if ! as_root modprobe uinput; then
  echo "Velmora: the uinput module could not be loaded now; it loads at the next boot."
fi
apply_rules_now

cat <<TEXT
Velmora: installed $installed_rule and $installed_modules.
It grants read and write access to the event node of every keyboard (game pads and joysticks
excepted) and to /dev/uinput,
  - to the user of the session that is active at this seat, only while it is active: logind
    takes the access back at a switch to another user and at logout;
  - to every process of that user, not only Velmora: any of them can read every keystroke,
    and type through /dev/uinput.
Velmora lets go of every keyboard while its session is not the active one. To end interception
from the keyboard at any time, hold both Shift keys and press Escape.
To take the rule away: scripts/install-udev-rule.sh --remove
TEXT

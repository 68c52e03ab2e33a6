#!/usr/bin/env bash
# The real program on a virtual display with a tray host, in a private home: it starts and
# intercepts, a second launch hands over to it and exits, and SIGTERM ends it through the
# termination sequence with the HID layer's mapping cleared.
set -euo pipefail
velmora=$1

scripts=$(dirname "$(readlink -f "$0")")/../../scripts
source "$scripts/private-session.sh"
private_session

fail() { echo "FAIL: $*"; echo "--- first instance printed:"; cat "$work/first.txt"; exit 1; }
# The configuration window: a visible window of the program titled "Velmora" that is larger than
# the tray icon's own window (which carries the same title).
config_window_shown() {
  local id width
  for id in $(xdotool search --onlyvisible --class velmora 2>/dev/null); do
    [ "$(xdotool getwindowname "$id")" = "Velmora" ] || continue
    width=$(xdotool getwindowgeometry --shell "$id" | sed -n 's/^WIDTH=//p')
    [ "${width:-0}" -gt 100 ] && return 0
  done
  return 1
}
wait_for() { # wait_for SECONDS COMMAND...
  local limit=$(($1 * 10)); shift
  for ((i = 0; i < limit; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}

trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
sleep 0.5

# A Caps Lock mapping (to Escape), so the HID layer has something to clear at the end.
"$scripts/mapping-document.py" 1 --ini >"$XDG_CONFIG_HOME/Velmora/com.user.Velmora.ini"

"$velmora" --simulated >"$work/first.txt" 2>&1 &
first=$!
wait_for 20 grep -q "^Event tap started successfully$" "$work/first.txt" || fail "no start line"
wait_for 20 grep -q "^HIDUtil: Remapped Caps Lock → Escape at HID layer$" "$work/first.txt" ||
  fail "Caps Lock was not remapped"
grep -q 30064771113 "$VELMORA_HID_STATE" || fail "the stand-in does not hold the remapping"
config_window_shown && fail "a window opened at launch"

start=$(date +%s)
timeout 10 "$velmora" --simulated >"$work/second.txt" 2>&1 || fail "the second launch exited with $?"
[ $(($(date +%s) - start)) -le 5 ] || fail "the second launch took too long"
[ ! -s "$work/second.txt" ] || fail "the second launch printed: $(cat "$work/second.txt")"
wait_for 10 config_window_shown ||
  fail "the first instance did not show its configuration window"

kill -TERM "$first"
wait "$first" || fail "the program exited with $? after SIGTERM"
tail -3 "$work/first.txt" | grep -q "^Event tap stopped$" || fail "no stop line"
tail -1 "$work/first.txt" | grep -q "^HIDUtil: Cleared HID remapping, Caps Lock restored$" ||
  fail "the HID layer was not cleared last"
[ "$(tr -d '[:space:]' <"$VELMORA_HID_STATE")" = "[]" ] || fail "the stand-in still holds a mapping"
echo "PASS"

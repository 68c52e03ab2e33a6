#!/usr/bin/env bash
# The real program on a virtual display with a tray host, in a private home: it starts and
# intercepts with its status item in the tray, a second launch hands over to it and exits,
# SIGTERM ends it through the termination sequence with the HID layer's mapping cleared, and the
# next run prints the same launch lines in the same order.
#
# Every wait has a generous deadline and fails only when the deadline passes: a slow machine
# (or a sanitizer build) makes the test slower, never red.
set -euo pipefail
velmora=$1
deadline=60 # seconds, for each thing the test waits for

scripts=$(dirname "$(readlink -f "$0")")/../../scripts
source "$scripts/private-session.sh"
private_session

fail() {
  echo "FAIL: $*"
  echo "--- first instance printed:"
  cat "$work/first.txt" 2>/dev/null || true
  echo "--- the tray host printed:"
  cat "$work/trayer.txt" 2>/dev/null || true
  echo "--- background jobs:"
  jobs -l
  echo "--- windows:"
  xwininfo -root -tree 2>&1 | grep -v "has no name" || true
  exit 1
}
wait_for() { # wait_for COMMAND...: true as soon as COMMAND is, false once the deadline passed
  local end=$((SECONDS + deadline))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# trayer's panel: the window that embeds the tray icons.
tray_panel() {
  xwininfo -root -tree 2>/dev/null | awk '/\("panel" "trayer"\)/ && !found { print $1; found = 1 }'
}
tray_host_up() { [ -n "$(tray_panel)" ]; }
# The status item is in the tray when one of the program's windows is embedded in the panel.
# (xwininfo without a window waits for a click, hence the check for the panel first.)
status_item_in_tray() {
  local panel
  panel=$(tray_panel)
  [ -n "$panel" ] && xwininfo -id "$panel" -tree 2>/dev/null | grep -q '("velmora" '
}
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
exited() { ! kill -0 "$first" 2>/dev/null; }
has_line() { grep -q "^$1\$" "$work/first.txt"; }
# A line of the first instance's output; waiting ends early when the program has exited.
wait_for_line() {
  wait_for line_or_exit "$1"
  has_line "$1"
}
line_or_exit() { has_line "$1" || exited; }

trayer --edge top --align right --widthtype request --height 24 >"$work/trayer.txt" 2>&1 &
wait_for tray_host_up || fail "the tray host did not start"

# A Caps Lock mapping (to Escape), so the HID layer has something to clear at the end.
"$scripts/mapping-document.py" 1 --ini >"$XDG_CONFIG_HOME/Velmora/com.user.Velmora.ini"

"$velmora" --simulated >"$work/first.txt" 2>&1 &
first=$!
wait_for_line "Event tap started successfully" || fail "no start line"
wait_for_line "HIDUtil: Remapped Caps Lock → Escape at HID layer" ||
  fail "Caps Lock was not remapped"
grep -q 30064771113 "$VELMORA_HID_STATE" || fail "the stand-in does not hold the remapping"
wait_for status_item_in_tray || fail "the status item did not appear in the tray"
config_window_shown && fail "a window opened at launch"

status=0
timeout "$deadline" "$velmora" --simulated >"$work/second.txt" 2>&1 || status=$?
[ "$status" -ne 124 ] || fail "the second launch did not exit within $deadline s"
[ "$status" -eq 0 ] || fail "the second launch exited with $status"
[ ! -s "$work/second.txt" ] || fail "the second launch printed: $(cat "$work/second.txt")"
wait_for config_window_shown || fail "the first instance did not show its configuration window"

# Caps Lock, mapped to Escape, typed into the configuration window: the X server locks Caps Lock
# on the press, and the program sets the lock back, so later typing is not in capitals.
caps_locked() {
  python3 - <<'PY'
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
display = x11.XOpenDisplay(None)
state = ctypes.create_string_buffer(32)  # XkbStateRec; locked_mods is its tenth byte
x11.XkbGetState(ctypes.c_void_p(display), 0x100, state)
sys.exit(0 if state.raw[9] & 2 else 1)  # LockMask
PY
}
caps_unlocked() { ! caps_locked; }
config=$(for id in $(xdotool search --onlyvisible --name '^Velmora$'); do
  [ "$(xdotool getwindowgeometry --shell "$id" | sed -n 's/^WIDTH=//p')" -gt 100 ] && echo "$id"
done | head -1)
caps_unlocked || fail "Caps Lock was locked before the test typed it"
xdotool windowfocus --sync "$config" key Caps_Lock
wait_for caps_unlocked || fail "a mapped Caps Lock left the X server's Caps Lock locked"

kill -TERM "$first"
wait_for exited || fail "the program did not exit within $deadline s of SIGTERM"
status=0
wait "$first" || status=$?
[ "$status" -eq 0 ] || fail "the program exited with $status after SIGTERM"
tail -3 "$work/first.txt" | grep -q "^Event tap stopped$" || fail "no stop line"
tail -1 "$work/first.txt" | grep -q "^HIDUtil: Cleared HID remapping, Caps Lock restored$" ||
  fail "the HID layer was not cleared last"
[ "$(tr -d '[:space:]' <"$VELMORA_HID_STATE")" = "[]" ] || fail "the stand-in still holds a mapping"

# The next launch starts from the state that run left: it clears first, then intercepts and
# installs the mapping once, in that order, however the threads run.
"$velmora" --simulated >"$work/first.txt" 2>&1 &
first=$!
wait_for_line "MappingStore: Using direct HID mapping for Caps Lock → Escape" ||
  fail "the second run did not remap Caps Lock"
expected="HIDUtil: Cleared HID remapping, Caps Lock restored
Event tap started successfully
HIDUtil: Remapped Caps Lock → Escape at HID layer
MappingStore: Using direct HID mapping for Caps Lock → Escape"
[ "$(head -4 "$work/first.txt")" = "$expected" ] || fail "the second run's launch lines differ"
kill -TERM "$first"
wait_for exited || fail "the second run did not exit within $deadline s of SIGTERM"
echo "PASS"

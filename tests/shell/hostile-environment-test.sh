#!/usr/bin/env bash
# The real program in a hostile environment, in a private home on the offscreen platform: the
# terminal closes (SIGHUP), the reader of its output goes (velmora | head -n 1), the stored list
# holds UTF-8 and the settings file other contents, the settings file is read-only, and hidutil
# never finishes, at Quit and with a second SIGTERM. Each time the termination sequence runs
# (or, on the second signal, the program ends at once) and nothing the user stored is lost.
set -euo pipefail
velmora=$1
standin=$(dirname "$velmora")/velmora-hidutil

scripts=$(dirname "$(readlink -f "$0")")/../../scripts
source "$scripts/private-session.sh"
private_session
export QT_QPA_PLATFORM=offscreen
settings="$XDG_CONFIG_HOME/Velmora/com.user.Velmora.ini"
case=""

fail() {
  echo "FAIL ($case): $*"
  echo "--- the program printed:"
  cat "$work/out.txt" 2>/dev/null || true
  exit 1
}
wait_for() { # wait_for SECONDS COMMAND...: the deadline only ends a hung case
  local limit=$(($1 * 10)); shift
  for ((i = 0; i < limit; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}
start_case() {
  case=$1
  rm -rf "$XDG_CONFIG_HOME/Velmora" "$VELMORA_HID_STATE" "$work/out.txt" "$work/hang" "$work/hung"
  mkdir -p "$XDG_CONFIG_HOME/Velmora"
  "$scripts/mapping-document.py" 1 --ini >"$settings" # Caps Lock -> Escape
}
# launch [PROGRAM]: starts it with its output in out.txt and waits until Caps Lock is remapped.
launch() {
  "${1:-$velmora}" >"$work/out.txt" 2>"$work/err.txt" &
  pid=$!
  remapped || fail "Caps Lock was not remapped"
}
remapped() {
  wait_for 20 grep -q 30064771113 "$VELMORA_HID_STATE" 2>/dev/null
}
# Whether the program has ended: no such process, or one that only waits to be reaped.
gone() {
  local state
  state=$(ps -o stat= -p "$pid") || return 0
  [[ $state == Z* ]]
}
# ends_with STATUS: the program ends with that exit status (one that hangs is ended).
ends_with() {
  local status=0
  wait_for 60 gone || { kill -KILL "$pid"; fail "the program did not end"; }
  wait "$pid" || status=$?
  [ "$status" = "$1" ] || fail "the program ended with status $status, not $1"
}
hid_cleared() {
  [ "$(tr -d '[:space:]' <"$VELMORA_HID_STATE")" = "[]" ] || fail "the stand-in still holds a mapping"
}
reader_gone() { ! kill -0 "$reader" 2>/dev/null; }
printed() { grep -qxF "$1" "$work/out.txt" || fail "no line: $1"; }

start_case "a closed terminal"
launch
kill -HUP "$pid" || fail "the program had already ended"
ends_with 0
printed "Event tap stopped"
tail -1 "$work/out.txt" | grep -qxF "HIDUtil: Cleared HID remapping, Caps Lock restored" ||
  fail "the HID layer was not cleared last"
hid_cleared

start_case "an output without reader"
mkfifo "$work/output"
head -n 1 <"$work/output" >"$work/head.txt" &
reader=$!
"$velmora" >"$work/output" 2>"$work/err.txt" &
pid=$!
remapped || fail "Caps Lock was not remapped"
# head ends after its line: the reader has gone before the program is told to end.
wait_for 20 reader_gone || fail "nothing reached the reader"
test -s "$work/head.txt" || fail "the reader ended without a line"
kill -TERM "$pid" || fail "the program had already ended"
ends_with 0
hid_cleared

start_case "a stored list with UTF-8 and a settings file with more in it"
mappings='Velmora.Mappings="@ByteArray([{\"id\":\"00000000-0000-4000-8000-000000000000\",\"note\":\"Zürich ✓\",\"sourceKey\":{\"regular\":{\"_0\":57}},\"targetAction\":{\"key\":{\"_0\":53}},\"isEnabled\":true}])"'
printf '%s\n' "; kept by hand" "[General]" "$mappings" "" "[Elsewhere]" "key=Zürich ✓" >"$settings"
launch
kill -TERM "$pid" || fail "the program had already ended"
ends_with 0
grep -q "Failed to decode" "$work/out.txt" && fail "the stored list was not read"
for line in "; kept by hand" "$mappings" "[Elsewhere]" "key=Zürich ✓"; do
  grep -qxF "$line" "$settings" || fail "the settings file lost: $line"
done
grep -q "^Velmora.LastUpdateCheck=" "$settings" || fail "the time of the update check was not stored"

start_case "a read-only settings file"
chmod 444 "$settings"
cp -p "$settings" "$work/settings.before"
launch
wait_for 20 grep -qxF "Preferences: Failed to write $settings: Permission denied" "$work/out.txt" ||
  fail "the failed write was not reported"
kill -TERM "$pid" || fail "the program had already ended"
ends_with 0
cmp -s "$settings" "$work/settings.before" || fail "the read-only file was changed"
hid_cleared

# A program folder whose hidutil hangs once $work/hang exists, and writes its process id to
# $work/hung as it does.
mkdir -p "$work/bin"
cp "$velmora" "$work/bin/velmora"
cat >"$work/bin/velmora-hidutil" <<HIDUTIL
#!/bin/sh
if [ -e "$work/hang" ]; then echo \$\$ >"$work/hung"; exec sleep 1000; fi
exec "$standin" "\$@"
HIDUTIL
chmod 755 "$work/bin/velmora-hidutil"

start_case "a hidutil that never finishes at Quit"
launch "$work/bin/velmora"
touch "$work/hang"
kill -TERM "$pid" || fail "the program had already ended"
ends_with 0
printed "HIDUtil: hidutil did not finish within 5 seconds"
printed "HIDUtil: Failed to clear remapping: error: hidutil did not finish within 5 seconds"
printed "Event tap stopped"

start_case "a second SIGTERM while hidutil hangs"
launch "$work/bin/velmora"
touch "$work/hang"
kill -TERM "$pid" || fail "the program had already ended"
wait_for 20 test -s "$work/hung" || fail "the termination sequence did not run hidutil"
kill -TERM "$pid" || fail "the program had already ended"
ends_with 143
# Ended at once, the program left its hung tool behind.
kill "$(cat "$work/hung")" 2>/dev/null || true
echo "PASS"

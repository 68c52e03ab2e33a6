#!/usr/bin/env bash
# The real program at start, in a private home on the offscreen platform: an autostart entry left
# by an older install (its program gone) is written anew for this program, and one whose program
# is there is left as it is.
set -euo pipefail
velmora=$(readlink -f "$1")

scripts=$(dirname "$(readlink -f "$0")")/../../scripts
source "$scripts/private-session.sh"
private_session
export QT_QPA_PLATFORM=offscreen
entry=$XDG_CONFIG_HOME/autostart/com.user.Velmora.desktop
mkdir -p "$(dirname "$entry")"

fail() { echo "FAIL: $*"; echo "--- the entry:"; cat "$entry" 2>/dev/null || true; exit 1; }
wait_for() { # wait_for SECONDS COMMAND...: the deadline only ends a hung run
  local limit=$(($1 * 10)); shift
  for ((i = 0; i < limit; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}
# run_velmora: starts the program, waits until it has started up (its event tap runs once the
# adapters exist), and ends it.
run_velmora() {
  "$velmora" >"$work/out.txt" 2>&1 &
  local pid=$!
  wait_for 30 grep -q "^Event tap started" "$work/out.txt" ||
    { kill -KILL "$pid"; cat "$work/out.txt"; fail "the program did not start"; }
  kill -TERM "$pid"
  wait "$pid" || fail "the program ended with status $?"
}

printf '[Desktop Entry]\nType=Application\nName=Velmora\nExec="/opt/gone/velmora"\n' >"$entry"
run_velmora
grep -qxF "Exec=\"$velmora\"" "$entry" || fail "the stale entry was not corrected"
grep -qx "Type=Application" "$entry" || fail "the corrected entry is no application entry"

kept='[Desktop Entry]
Type=Application
Name=Velmora
Exec=/bin/sh -c true'
printf '%s\n' "$kept" >"$entry"
run_velmora
[ "$(cat "$entry")" = "$kept" ] || fail "an entry whose program is there was changed"

printf '[Desktop Entry]\nType=Application\nExec=/opt/gone/velmora\nHidden=true\n' >"$entry"
run_velmora
grep -qx "Hidden=true" "$entry" || fail "an entry turned off was changed"
echo "PASS"

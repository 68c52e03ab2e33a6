#!/usr/bin/env bash
# The single-instance rule of the real program on a virtual display with a tray host, in a
# private home, on the simulated session:
#  1. six launches at once: exactly one runs; every other one hands over and exits 0 at once,
#     printing nothing, and the one that runs shows its configuration window and one tray icon;
#  2. without a runtime folder, a temporary folder another user took first (with "another
#     server" on its socket) is passed over: the program runs, nobody connects to that server,
#     and a later launch hands over to the program all the same.
set -euo pipefail
velmora=$1
launches=6

scripts=$(dirname "$(readlink -f "$0")")/../../scripts
source "$scripts/private-session.sh"
private_session

fail() { echo "FAIL: $*"; for f in "$work"/*.txt; do echo "--- $f:"; cat "$f"; done; exit 1; }
wait_for() { # wait_for SECONDS COMMAND...
  local limit=$(($1 * 10)); shift
  for ((i = 0; i < limit; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}
# The program's windows: the tray icon is small, the configuration window is not.
windows_wider_than() { # windows_wider_than MIN_WIDTH [MAX_WIDTH]: how many are visible
  local id width count=0
  for id in $(xdotool search --onlyvisible --class velmora 2>/dev/null); do
    width=$(xdotool getwindowgeometry --shell "$id" | sed -n 's/^WIDTH=//p')
    if [ "${width:-0}" -gt "$1" ] && [ "${width:-0}" -le "${2:-100000}" ]; then
      count=$((count + 1))
    fi
  done
  echo "$count"
}
config_window_shown() { [ "$(windows_wider_than 100)" -ge 1 ]; }
running() { kill -0 "$1" 2>/dev/null; }

# The tray host is up before a launch looks for it: its panel is there.
tray_host_up() { xwininfo -root -tree 2>/dev/null | grep -q '("panel" "trayer")'; }
trayer --edge top --align right --widthtype request --height 24 >"$work/trayer.txt" 2>&1 &
wait_for 60 tray_host_up || fail "the tray host did not start"
"$scripts/mapping-document.py" 1 --ini >"$XDG_CONFIG_HOME/Velmora/com.user.Velmora.ini"

# 1. Launches at once: each says it is ready, then waits at the barrier for a byte of its own
#    from a pipe that this script holds open; once all are ready, the bytes release them
#    together. A launch that reaches the barrier late still finds its byte there. The race is
#    not won the same way every time, so it runs a few rounds.
launch_together() { # launch_together ROUND
  local round=$1 n survivor="" status icons barrier="$work/barrier$round"
  local pids=()
  mkfifo "$barrier"
  exec 3<>"$barrier" # read and write: opening it waits for nobody, and it never ends
  for ((n = 0; n < launches; n++)); do
    (exec 3>&-; : >"$work/ready$round-$n"; IFS= read -r -n 1 byte <"$barrier" &&
      exec "$velmora" --simulated) >"$work/round$round-launch$n.txt" 2>&1 &
    pids+=($!)
  done
  all_ready() { [ "$(find "$work" -maxdepth 1 -name "ready$round-*" | wc -l)" -eq "$launches" ]; }
  wait_for 30 all_ready || fail "round $round: the launches did not reach the barrier"
  printf '%*s' "$launches" '' | tr ' ' x >&3
  one_survivor() {
    local count=0
    for ((n = 0; n < launches; n++)); do running "${pids[$n]}" && count=$((count + 1)); done
    [ "$count" -eq 1 ]
  }
  wait_for 30 one_survivor || fail "round $round: not exactly one launch kept running"
  for ((n = 0; n < launches; n++)); do
    if running "${pids[$n]}"; then
      survivor=$n
      continue
    fi
    status=0
    wait "${pids[$n]}" || status=$?
    [ "$status" -eq 0 ] || fail "round $round: launch $n exited with $status"
    [ ! -s "$work/round$round-launch$n.txt" ] ||
      fail "round $round: launch $n printed: $(cat "$work/round$round-launch$n.txt")"
  done
  local out="$work/round$round-launch$survivor.txt"
  wait_for 20 grep -q "^Event tap started successfully$" "$out" ||
    fail "round $round: the instance did not start interception"
  wait_for 20 config_window_shown ||
    fail "round $round: the instance did not show its configuration window"
  icons=$(windows_wider_than 0 48)
  [ "$icons" -eq 1 ] || fail "round $round: $icons tray icons"
  kill -TERM "${pids[$survivor]}"
  wait "${pids[$survivor]}" || fail "round $round: the instance exited with $? after SIGTERM"
  [ "$(grep -c "^Event tap started successfully$" "$out")" -eq 1 ] ||
    fail "round $round: interception started more than once"
  exec 3>&-
}
for round in 1 2 3; do launch_together "$round"; done

# 2. No runtime folder, and the per-user temporary folder taken by someone else.
export TMPDIR="$work/tmp"
mkdir -m 1777 "$TMPDIR"
planted="$TMPDIR/com.user.Velmora-$(id -u)"
mkdir -m 0777 "$planted"
if [ "$(id -u)" -eq 0 ]; then chown nobody "$planted"; fi
python3 - "$planted/instance.sock" "$work/planted-server.log" <<'PY' &
import socket, sys
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(sys.argv[1])
server.listen(8)
with open(sys.argv[2], "w") as log:
    while True:
        peer, _ = server.accept()
        log.write("connected\n")
        log.flush()
        peer.sendall(b"\n")
PY
wait_for 10 test -S "$planted/instance.sock" || fail "the planted server did not start"
unset XDG_RUNTIME_DIR

"$velmora" --simulated >"$work/alone.txt" 2>&1 &
alone=$!
wait_for 20 grep -q "^Event tap started successfully$" "$work/alone.txt" ||
  fail "the program did not start beside the planted folder"
grep -q "^InstanceChannel: Not using $planted: " "$work/alone.txt" ||
  fail "the planted folder was not named"
timeout 20 "$velmora" --simulated >"$work/again.txt" 2>&1 || fail "the next launch exited with $?"
grep -q "^Event tap started" "$work/again.txt" && fail "the next launch ran beside the first"
wait_for 20 config_window_shown || fail "the first did not show its configuration window"
running "$alone" || fail "the program ended"
[ ! -s "$work/planted-server.log" ] || fail "a launch connected to the planted server"
kill -TERM "$alone"
wait "$alone" || fail "the program exited with $? after SIGTERM"
echo "PASS"

#!/usr/bin/env bash
# Measures Velmora's memory and prints one "key=value" line per figure:
#   - the peak resident set of velmora-sim over a long script (thousands of tokens) with a few
#     mappings, Caps Lock among them (GNU time's maximum resident set size);
#   - the resident set (VmRSS) of the idle desktop program with 1000 mappings loaded, on a virtual
#     display with a tray host, once it has settled, and its peak so far (VmHWM).
# Everything runs in a private home, config, runtime folder and HID state file.
#
#   scripts/measure-memory.sh [BUILD_DIR]        default: build/default
#
# BUILD_DIR must hold bin/velmora, bin/velmora-sim and bin/velmora-hidutil. Needs GNU time,
# python3, xvfb-run and trayer (scripts/install-deps.sh installs them).
set -euo pipefail
self=$(readlink -f "$0")

sim_tokens=6000
desktop_mappings=1000

fail() { echo "measure-memory: $*" >&2; exit 1; }

# The desktop program, run by the outer invocation under xvfb-run: measure-memory.sh --desktop
# VELMORA WORK prints desktop_* lines.
if [ "${1:-}" = "--desktop" ]; then
  velmora=$2 work=$3
  trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
  tray=$!
  sleep 0.5
  "$velmora" --simulated >"$work/desktop.txt" 2>&1 &
  program=$!
  stop() { kill -TERM "$program" 2>/dev/null || true; wait "$program" 2>/dev/null || true
           kill "$tray" 2>/dev/null || true; }
  trap stop EXIT
  for ((i = 0; i < 200; i++)); do
    grep -q "^HIDUtil: Remapped Caps Lock → Escape at HID layer$" "$work/desktop.txt" && break
    sleep 0.1
  done
  grep -q "^Event tap started successfully$" "$work/desktop.txt" ||
    fail "the desktop program did not start interception: $(cat "$work/desktop.txt")"
  grep -q "^Failed to decode mappings" "$work/desktop.txt" &&
    fail "the desktop program could not read its mappings: $(cat "$work/desktop.txt")"
  # Settled: three readings half a second apart that differ by less than 64 KiB.
  rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$program/status"; }
  previous=$(rss) steady=0
  for ((i = 0; i < 60 && steady < 3; i++)); do
    sleep 0.5
    current=$(rss)
    if [ $((current > previous ? current - previous : previous - current)) -lt 64 ]; then
      steady=$((steady + 1))
    else
      steady=0
    fi
    previous=$current
  done
  echo "desktop_mappings=$desktop_mappings"
  echo "desktop_rss_kib=$previous"
  echo "desktop_hwm_kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$program/status")"
  echo "desktop_settled=$([ "$steady" -ge 3 ] && echo yes || echo no)"
  exit 0
fi

root=$(dirname "$self")/..
build=$(readlink -f "${1:-$root/build/default}")
cd "$root"
for tool in velmora velmora-sim velmora-hidutil; do
  [ -x "$build/bin/$tool" ] || fail "$build/bin/$tool is missing"
done
for command in /usr/bin/time python3 xvfb-run trayer; do
  command -v "$command" >/dev/null || fail "$command is missing: run scripts/install-deps.sh"
done

source scripts/private-session.sh
private_session

# velmora-sim: four mappings (Caps Lock to a combination through F18, a key, a modifier and a
# media key) and a script that presses all of them, autorepeat included, over and over.
cat >"$work/sim-mappings.json" <<'JSON'
[{"id":"0E8A6F1C-3B52-4D9A-9F0B-6A1D2C3E4F50","sourceKey":{"regular":{"_0":57}},"targetAction":{"combination":{"_0":40,"_1":{"command":true,"option":false,"control":false,"shift":true}}},"isEnabled":true},{"id":"0E8A6F1C-3B52-4D9A-9F0B-6A1D2C3E4F51","sourceKey":{"regular":{"_0":0}},"targetAction":{"key":{"_0":11}},"isEnabled":true},{"id":"0E8A6F1C-3B52-4D9A-9F0B-6A1D2C3E4F52","sourceKey":{"regular":{"_0":54}},"targetAction":{"key":{"_0":105}},"isEnabled":true},{"id":"0E8A6F1C-3B52-4D9A-9F0B-6A1D2C3E4F53","sourceKey":{"system":{"_0":0}},"targetAction":{"block":{}},"isEnabled":true}]
JSON
cycle=(d:capsLock u:capsLock t:a d:a r:a r:a u:a d:rightCommand u:rightCommand t:sys.volumeUp
       t:b t:leftShift t:sys.mute n:flags)
tokens=()
while [ ${#tokens[@]} -lt $sim_tokens ]; do tokens+=("${cycle[@]}"); done
tokens=("${tokens[@]:0:$sim_tokens}")
/usr/bin/time -f "%M" -o "$work/sim-peak.txt" \
  "$build/bin/velmora-sim" --mappings "$work/sim-mappings.json" "${tokens[@]}" >"$work/sim.txt"
grep -q "^MappingStore: Using F18 intermediate for Caps Lock (combination/block)$" "$work/sim.txt" ||
  fail "velmora-sim did not remap Caps Lock"
echo "sim_tokens=$sim_tokens"
echo "sim_mappings=4"
echo "sim_lines=$(wc -l <"$work/sim.txt")"
echo "sim_peak_rss_kib=$(tail -1 "$work/sim-peak.txt")"

# The desktop program with 1000 mappings in its preferences file.
scripts/mapping-document.py "$desktop_mappings" --ini \
  >"$XDG_CONFIG_HOME/Velmora/com.user.Velmora.ini"
rm -f "$VELMORA_HID_STATE"
xvfb-run -a -s "-screen 0 1280x800x24" "$self" --desktop "$build/bin/velmora" "$work"

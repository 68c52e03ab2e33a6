#!/usr/bin/env bash
# Writes the device session's section of bench/README.md from one run of velmora_vm_latency in
# the VM of the kernel tests (Debian's kernel in qemu with TCG): the time from a write on a fake
# keyboard to the read on Velmora's virtual keyboard against the bare path, as percentiles and
# ratios, and the work per event. Only that section is replaced; the rest of the file is kept.
#
#   scripts/bench-devices.sh [BUILD_DIR]     default: build/ci (a build with the kernel tests on)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/ci}
readme=$root/bench/README.md
# The section runs from its heading to its end mark; scripts/bench-report.sh keeps it as it is.
heading='## The device session on a real kernel'
end='<!-- /device-session: written by scripts/bench-devices.sh -->'

fail() { echo "bench-devices: $*" >&2; exit 1; }

[ -f "$build/CMakeCache.txt" ] || fail "$build is not a build folder (cmake --preset ci)"
cmake --build "$build" --target velmora_vm_latency_initramfs velmora_vm_kernel >/dev/null ||
  fail "cannot build the measurement (are the kernel tests on in $build?)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
load=$(cut -d' ' -f1-3 /proc/loadavg)
"$root/scripts/vm/run-vm-test.sh" --kernel "$build/vm/kernel" \
  --initramfs "$build/vm/velmora_vm_latency.cpio.gz" --timeout 900 >"$work/console.txt" ||
  { tail -20 "$work/console.txt" >&2; fail "the VM run failed"; }

# "velmora-bench: NAME key=value..." lines as NAME.key=value.
sed -n 's/^velmora-bench: //p' "$work/console.txt" | tr -d '\r' >"$work/lines.txt"
value() { # value PATH KEY
  awk -v path="$1" -v key="$2" '$1 == path { for (i = 2; i <= NF; i++) { split($i, kv, "=");
    if (kv[1] == key) print kv[2] } }' "$work/lines.txt"
}
figure() { awk -v n="$1" 'BEGIN { printf (n >= 1000 ? "%.2f ms" : "%.0f µs"), (n >= 1000 ? n / 1000 : n) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
bare50=$(value bare p50)
[ -n "$bare50" ] || fail "the run printed no figures"
guest=$(awk '$1 == "kernel" { print $2 }' "$work/lines.txt")
row() { # row PATH TEXT
  printf '| %s | %s | %s | %s | %s | %s |\n' "$2" "$(figure "$(value "$1" p50)")" \
    "$(figure "$(value "$1" p90)")" "$(figure "$(value "$1" p99)")" \
    "$(ratio "$(value "$1" p50)" "$bare50")" "$(ratio "$(value "$1" p99)" "$(value "$1" p50)")"
}
mapped_ratio=$(ratio "$(value mapped p50)" "$bare50")
goal=$(awk -v r="$mapped_ratio" 'BEGIN { print (r <= 2.5 ? "met" : "not met") }')

cpu=$(sed -n 's/.*cpu-per-event-us=\([0-9.]*\).*/\1/p' "$work/lines.txt")
calls=$(sed -n 's/.*io-calls-per-event=\([0-9.]*\).*/\1/p' "$work/lines.txt")
switches=$(sed -n 's/.*switches-per-event=\([0-9.]*\).*/\1/p' "$work/lines.txt")
{
  echo "$heading"
  echo
  echo "Written by \`scripts/bench-devices.sh\` from one run of \`velmora_vm_latency\` (\`bench/vm\`) in the VM of the kernel tests; the rest of this file comes from \`scripts/bench-report.sh\`. A fake keyboard (uinput) is written to, and the time runs until the report it became has been read: from the keyboard's own node with nobody grabbing it (the bare path), or from Velmora's virtual keyboard with \`velmora-sim --devices\` holding the keyboard. $(value bare events) presses and releases per path, after 100 to warm up. The emulated machine inflates every absolute time, and the host's load moves them, so the figures to read are the ratios and the counts."
  echo
  echo "| path | p50 | p90 | p99 | p50 ÷ bare p50 | p99 ÷ p50 |"
  echo "|---|---:|---:|---:|---:|---:|"
  row bare "bare: the keyboard's own node"
  row mapped "through Velmora: a mapped key (A → B)"
  row passed "through Velmora: a key that passes unchanged"
  row unknown "through Velmora: a key no model knows (the device reader alone, no main thread)"
  echo
  echo "Goal: Velmora's path at most 2.5 × the bare path at p50 — mapped key $mapped_ratio: $goal — with a p99 close to its p50."
  echo
  echo "Where the time goes: the bare path is one wake-up (the reader's). Velmora's is three: its device reader, its main thread (where the taps run), then the reader of its keyboard; a key no model knows skips the main thread and takes $(ratio "$(value unknown p50)" "$bare50") × the bare path already. The one emulated CPU runs the threads one after the other, and every wake-up and system call costs more under TCG than the work between them; nothing on the path waits on a timer (the p99 ÷ p50 of each path is the bare path's order)."
  echo
  echo "| per event through Velmora (mapped and passing keys) | value |"
  echo "|---|---:|"
  echo "| CPU time, every thread of \`velmora-sim\` | $(figure "$cpu") |"
  echo "| read and write calls (the kernel's count) | $calls |"
  echo "| times a thread left the CPU (the kernel's count) | $switches |"
  echo
  echo "| the machine | |"
  echo "|---|---|"
  echo "| Date | $(date -u +%Y-%m-%dT%H:%M:%SZ) |"
  echo "| Commit | $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown) |"
  echo "| Host CPU | $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), $(nproc) cores |"
  echo "| Host load average at the start | $load |"
  echo "| Host OS | $(. /etc/os-release && echo "$PRETTY_NAME"), Linux $(uname -r) |"
  echo "| VM | $(qemu-system-x86_64 --version | head -1 | sed 's/ (.*//'), TCG (\`-cpu max\`), 1 vCPU, 256 MiB; guest Linux $guest (Debian's \`linux-image-amd64\`) |"
  echo "$end"
} >"$work/section.md"

# Replace the section, or add it before the report's last section (how to reproduce it), where
# scripts/bench-report.sh keeps the sections it does not write.
if grep -qxF "$heading" "$readme" 2>/dev/null; then
  awk -v heading="$heading" -v end="$end" -v section="$work/section.md" '
    $0 == heading { while ((getline line < section) > 0) print line; skip = 1; next }
    skip && $0 == end { skip = 0; next }
    !skip { print }' "$readme" >"$work/readme.md"
elif grep -qx '## Reproducing it' "$readme" 2>/dev/null; then
  awk -v section="$work/section.md" '
    $0 == "## Reproducing it" { while ((getline line < section) > 0) print line; print "" }
    { print }' "$readme" >"$work/readme.md"
else
  { cat "$readme" 2>/dev/null; echo; cat "$work/section.md"; } >"$work/readme.md"
fi
mv "$work/readme.md" "$readme"
echo "bench-devices: wrote the device session's section of $readme"

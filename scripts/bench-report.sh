#!/usr/bin/env bash
# Writes bench/README.md: every figure of one run of velmora_bench and velmora_window_bench (the
# configuration window with long lists, on Qt's offscreen platform) with the ratios that matter,
# the memory figures of scripts/measure-memory.sh, and the machine they were taken on. Sections of
# bench/README.md that it does not write (figures measured elsewhere) are kept as they are.
#
#   scripts/bench-report.sh [BUILD_DIR]      default: build/default (cmake --preset default)
#
# BUILD_DIR must be (or become) a Release or RelWithDebInfo build with the benchmarks on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
cd "$root"

fail() { echo "bench-report: $*" >&2; exit 1; }

if [ ! -f "$build/CMakeCache.txt" ]; then
  if [ "$(readlink -f "$build")" = "$root/build/default" ]; then
    cmake --preset default
  else
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
fi
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
build_type=$(cache CMAKE_BUILD_TYPE)
case "$build_type" in
  Release | RelWithDebInfo) ;;
  *) fail "$build is a '$build_type' build; figures need Release or RelWithDebInfo" ;;
esac
[ "$(cache VELMORA_BUILD_BENCH)" != "OFF" ] || fail "$build has VELMORA_BUILD_BENCH=OFF"
[ -z "$(cache VELMORA_SANITIZERS)" ] || fail "$build is built with sanitizers"
cmake --build "$build" --target velmora_bench velmora_window_bench velmora velmora-sim \
  velmora-hidutil

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bin/velmora_bench" --benchmark_format=json >"$work/engine.json"
QT_QPA_PLATFORM=offscreen "$build/bin/velmora_window_bench" --benchmark_format=json \
  >"$work/window.json"
# One run's figures in one document: the window's benchmarks join the engine's.
python3 - "$work/engine.json" "$work/window.json" >"$work/bench.json" <<'EOF'
import json, sys
with open(sys.argv[1]) as engine, open(sys.argv[2]) as window:
    merged = json.load(engine)
    merged["benchmarks"] += json.load(window)["benchmarks"]
json.dump(merged, sys.stdout)
EOF
scripts/measure-memory.sh "$build" >"$work/memory.txt"

compiler=$(cache CMAKE_CXX_COMPILER)
{
  echo "date=$(date -u +%Y-%m-%dT%H:%M:%SZ)"
  echo "commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
  echo "cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
  echo "usable_cpus=$(nproc) of $(nproc --all)"
  echo "memory=$(awk '/^MemTotal:/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"
  echo "os=$(. /etc/os-release && echo "$PRETTY_NAME"), Linux $(uname -r)"
  echo "compiler=$(basename "$(readlink -f "$compiler")"): $("$compiler" --version | head -1)"
  echo "build_type=$build_type"
  relative=$(realpath --relative-to="$root" "$build")
  preset=""
  [[ "$relative" == build/* ]] && grep -q "\"name\": \"${relative#build/}\"" CMakePresets.json &&
    preset=", the folder of the preset \`${relative#build/}\`"
  echo "build_dir=build folder \`$relative\`$preset"
} >"$work/machine.txt"

scripts/format-bench-report.py "$work/bench.json" "$work/memory.txt" "$work/machine.txt" \
  bench/README.md >"$work/README.md"
mv "$work/README.md" bench/README.md
echo "bench-report: wrote bench/README.md"

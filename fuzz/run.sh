#!/usr/bin/env bash
# Runs each fuzzer of a fuzz build for a bounded time from the seed corpus in fuzz/corpus, under
# AddressSanitizer with leak detection and UndefinedBehaviorSanitizer. A crash, a leak, a broken
# property or an input that runs longer than the time-out fails the run.
#
#   fuzz/run.sh [BUILD_DIR] [SECONDS]        defaults: build/fuzz and 60 seconds per fuzzer
#
# The fuzzers run two at a time (VELMORA_FUZZ_JOBS=N for another number), each still for the
# whole time: on two cores the run takes half as long, and each fuzzer tries as many inputs.
#
# Build first: cmake --preset fuzz && cmake --build --preset fuzz. New inputs collect in
# BUILD_DIR/fuzz-corpus/<fuzzer> (the seed corpus is only read); a failing input is written to
# BUILD_DIR/fuzz-artifacts/<fuzzer>-crash-... (or -leak-, -timeout-), next to each fuzzer's log.
# Replay one with: BUILD_DIR/bin/<fuzzer> FILE
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/fuzz}
seconds=${2:-60}
fuzzers=(fuzz_mapping_document fuzz_version_document fuzz_hidutil_document fuzz_event_decoding)

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

jobs=${VELMORA_FUZZ_JOBS:-2}
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"
for fuzzer in "${fuzzers[@]}"; do
  if [ ! -x "$build/bin/$fuzzer" ]; then
    echo "fuzz: $build/bin/$fuzzer is missing; build it with: cmake --build --preset fuzz" >&2
    exit 2
  fi
done

fuzz() { # fuzz FUZZER: runs it, its output in its log
  local corpus=$build/fuzz-corpus/$1
  mkdir -p "$corpus"
  "$build/bin/$1" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -detect_leaks=1 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$1-" \
    "$corpus" "fuzz/corpus/$1" >"$artifacts/$1.log" 2>&1
}

passed=0
failed=0
declare -A running=() # pid -> fuzzer
# Waits for the next fuzzer to end and reports it.
collect() {
  local pid status=0 fuzzer log
  wait -n -p pid "${!running[@]}" || status=$?
  fuzzer=${running[$pid]}
  unset "running[$pid]"
  log=$artifacts/$fuzzer.log
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    echo "== $fuzzer: passed"
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
  else
    failed=$((failed + 1))
    echo "FAILED: $fuzzer (log: $log)"
    tail -n 60 "$log"
  fi
}

for fuzzer in "${fuzzers[@]}"; do
  while [ "${#running[@]}" -ge "$jobs" ]; do collect; done
  echo "== $fuzzer: ${seconds} s"
  fuzz "$fuzzer" &
  running[$!]=$fuzzer
done
while [ "${#running[@]}" -gt 0 ]; do collect; done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
